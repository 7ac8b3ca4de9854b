/*
 * Turns an emulator file setting and a ROM path into launch arguments, splitting the path like a
 * command line for setting 0.
 */
#include "files/emulator.h"

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone marks a word, so an empty pair of quotes, as in a "" b, still gives an
            // empty word.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::optional<std::vector<std::string>> EmulatorArguments(int emuFileSettings, const std::string& romPath) {
    switch (emuFileSettings) {
    // The leading space starts no word: "my rom.sfc" gives "my" and "rom.sfc".
    case 0: return SplitCommandLine(" " + romPath);
    case 1:
    case 2: return std::vector<std::string>{romPath};
    default: return std::nullopt;
    }
}
