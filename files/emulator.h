#pragma once
// The arguments an associated emulator is started with.

#include <optional>
#include <string>
#include <vector>

// EmuFileSettings 0 ("Normal"): a space and the path, split as a command line is, so a path with spaces
// becomes several arguments, as it always did. 1 ("Use 8.3 DOS Filename"): this platform has no short
// names, so the whole path as one argument. 2 ("Surround with quotes"): the whole path as one argument.
// Any other value: no launch (nullopt).
std::optional<std::vector<std::string>> EmulatorArguments(int emuFileSettings, const std::string& romPath);

// Words separated by blanks; double quotes keep blanks inside a word and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& line);
