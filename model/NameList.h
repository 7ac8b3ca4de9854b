#pragma once
// The 256-entry display-name lists (enemies, special objects, tile types).

#include <string>
#include <vector>

using TNameList = std::vector<std::string>;

// The 256 defaults: "$0A - N\A".
TNameList DefaultNameList();
// Fills the 256 defaults, then applies the file's Key:Name lines when the file exists.
// A key that is not hexadecimal, or above FF, throws EditorError.
void LoadNameList(TNameList& list, const std::string& fileName);
// Applies the Key:Name lines of the text to a list of 256 entries.
void LoadNameListFromText(TNameList& list, const std::string& text);
