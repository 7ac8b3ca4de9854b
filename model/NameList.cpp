/*
 * Builds the 256 display names of a list from defaults, then overlays them with Key:Name lines.
 * LoadNameList resets the list first, so any entry the file does not name keeps its "$XX - N\A"
 * default.
 */
#include "model/NameList.h"

#include <filesystem>
#include <sstream>

#include "model/IniFile.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

void LoadNameListFromText(TNameList& list, const std::string& text) {
    std::istringstream in(std::string(WithoutUTF8BOM(text)));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 2, "//") == 0) continue;
        // The key ends at the first colon that is not the line's last character.
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon + 1 == line.size()) continue;  // not an entry
        std::string key = line.substr(0, colon);
        std::string name = line.substr(colon + 1);
        auto index = ParseHex(Trim(key));
        if (!index) throw ConvertError(key);
        // ParseHex reads "FFFFFFFF" as -1, so the negative check catches keys that wrap past 32
        // bits as well as those above FF.
        if (*index < 0 || *index > 255) throw ListIndexError(*index);
        // The key is trimmed only for parsing; the stored text keeps it as written, so " 0A" shows
        // its space.
        list[static_cast<size_t>(*index)] = "$" + key + " - " + name;
    }
}

TNameList DefaultNameList() {
    TNameList list(256);
    for (int i = 0; i < 256; ++i) list[static_cast<size_t>(i)] = "$" + HexByte(i) + " - N\\A";
    return list;
}

void LoadNameList(TNameList& list, const std::string& fileName) {
    list = DefaultNameList();
    std::error_code ec;
    // With the error_code overload, a check that fails counts as a missing file, and the defaults
    // stay.
    if (!std::filesystem::exists(fileName, ec)) return;
    LoadNameListFromText(list, ReadRegularTextFile(fileName));
}
