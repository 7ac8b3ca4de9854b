/*
 * Checks the INI reader and the name-list reader against their stated promises on arbitrary text.
 * Require reports a broken promise through Broken, which prints it and aborts, so libFuzzer keeps
 * the input as a crash and the message names the rule. The data-file check reads every key as hex,
 * decimal and boolean, tries case-blind lookups, and round-trips the text through ToText. The
 * name-list check loads over the defaults and compares the result with a load of the same text
 * behind a byte-order mark.
 */
#include "fuzz/fuzz_text_harness.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "model/MemINIHexFile.h"
#include "model/NameList.h"
#include "rom/Errors.h"

namespace {

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    // abort rather than an exception, so no catch in the caller can swallow the failure.
    std::abort();
}

void Require(bool ok, const char* promise) {
    if (!ok) Broken(promise);
}

bool EndsWith(const std::string& s, const std::string& end) {
    // The size test comes first, so s.size() - end.size() cannot wrap around.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string ToUpper(std::string s) {
    // This folds ASCII only, without a locale; with ToLower on the key below, lookups are tried
    // with the case changed both ways.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Every value, as each kind of key reads it.
void ReadEveryKey(const TMemINIHexFile& ini) {
    for (const std::string& section : ini.Sections())
        for (const std::string& key : ini.Keys(section)) {
            const std::string value = ini.ReadString(section, key, "");
            Require(ini.Value(ToUpper(section), ToLower(key)) == value, "sections and keys match without regard to case");
            std::optional<int> hex;
            std::string error;
            // ReadHex either returns a value or throws. On success it must equal ParseHex of the
            // trimmed text; on failure hex stays empty, so ParseHex must fail too, and the message
            // must be ConvertError's for that text. For example, "zz" must throw a message ending
            // in "' is not a valid integer value".
            try {
                hex = ini.ReadHex(section, key);
            } catch (const EditorError& e) {
                error = e.what();
            }
            Require(hex == ParseHex(Trim(value)), "a hex key reads as its bare digits");
            Require(hex || (error == ConvertError(Trim(value)).what() && EndsWith(error, "' is not a valid integer value")),
                    "a hex key that is not bare digits is a conversion error naming its text");
            const auto dec = ParseInt(value);
            // Two different defaults (7 and -9) mean a key whose value really is 7 cannot pass for
            // a default: text that does not parse must give each read its own default.
            Require(ini.ReadInteger(section, key, 7) == (dec ? *dec : 7) && ini.ReadInteger(section, key, -9) == (dec ? *dec : -9),
                    "a decimal key reads as its number, or else the default");
            // A number that parses reads true unless it is 0; text that does not parse reads
            // false.
            Require(ini.ReadBool(section, key, false) == (dec ? *dec != 0 : false), "a boolean key is a decimal key other than 0");
        }
}

}  // namespace

void RunDataFileFuzzInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TMemINIHexFile ini(TIniFile::FromText(text));
    ReadEveryKey(ini);
    // What the editor writes back (options.ini, the same reader) must read back as it was.
    const TMemINIHexFile again(TIniFile::FromText(ini.ToText()));
    Require(again.Sections() == ini.Sections(), "a written copy keeps the sections");
    for (const std::string& section : ini.Sections()) {
        Require(again.Keys(section) == ini.Keys(section), "a written copy keeps the keys");
        for (const std::string& key : ini.Keys(section))
            Require(again.Value(section, key) == ini.Value(section, key), "a written copy keeps the values");
    }
    Require(again.ToText() == ini.ToText(), "writing a written copy changes nothing");
    Require(TIniFile::FromText("\xEF\xBB\xBF" + text).ToText() == ini.ToText(), "a byte-order mark reads as nothing");
}

void RunNameListFuzzInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TNameList defaults = DefaultNameList();
    // The list is loaded over a copy of the defaults, so every entry the text leaves alone can be
    // compared index by index.
    TNameList list = defaults;
    std::string error;
    try {
        LoadNameListFromText(list, text);
    } catch (const EditorError& e) {
        error = e.what();
        // Only two failures are allowed: a quoted conversion error or a list-index error ending in
        // ")".
        Require((error.front() == '\'' && EndsWith(error, "' is not a valid integer value")) ||
                    (error.rfind("List index out of bounds (", 0) == 0 && EndsWith(error, ")")),
                "a bad key is a whole conversion or list-index error");
    }
    // The text can change entries but never how many there are.
    Require(list.size() == 256, "a name list has 256 entries");
    for (size_t i = 0; i < list.size(); ++i)
        Require(list[i] == defaults[i] || (list[i].front() == '$' && list[i].find(" - ") != std::string::npos),
                "an entry is its default or $Key - Name");
    TNameList marked = defaults;
    std::string markedError;
    try {
        LoadNameListFromText(marked, "\xEF\xBB\xBF" + text);
    } catch (const EditorError& e) {
        markedError = e.what();
    }
    // Both the lists and the error texts must match, including the case where both loads succeed
    // with no error.
    Require(marked == list && markedError == error, "a byte-order mark reads as nothing");
}
