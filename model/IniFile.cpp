/*
 * Reads, queries and rewrites INI text while keeping its comments, blank lines and order for
 * writing back. FromText splits the text into a preamble before the first header and into sections
 * of lines, each line either a key=value entry or a kept raw line. Sections and keys are indexed
 * by their lowercase names, so lookups ignore case while the first spelling is kept. ReadString,
 * ReadInteger and ReadBool all read through Value. WriteString changes a value in place or appends
 * it, so ToText gives back the file with only those edits and with LF line endings.
 */
#include "model/IniFile.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "rom/Errors.h"
#include "rom/FileIO.h"

// Casting to unsigned char keeps bytes above 127, as in UTF-8 text, from reaching isspace as
// negative values.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    // Used to index sections and keys, so that every lookup ignores case.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes digits only, with no sign or prefix: values up to FFFFFFFF pass and keep their bits, so
// "FFFFFFFF" gives -1 and "100000000" fails.
std::optional<int> ParseHex(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned long long v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int>(static_cast<uint32_t>(v));
}

std::optional<int> ParseInt(std::string_view raw) {
    std::string text = Trim(raw);
    // The length test needs a digit after 0x, so "0x" alone falls through to decimal and fails on
    // the x, while "$" alone hands ParseHex an empty text and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(std::string_view(text).substr(2));
    if (!text.empty() && text[0] == '$') return ParseHex(std::string_view(text).substr(1));
    size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        v = v * 10 + (text[i] - '0');
        // The loop allows one past INT_MAX so that -2147483648 parses, and the check after the
        // sign rejects +2147483648; inner spaces or any other non-digit fail.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
    return static_cast<int>(v);
}

std::string_view WithoutUTF8BOM(std::string_view text) {
    // All of them: a second mark left in the text would become the first one of the file we write back.
    while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::string HexByte(int value) {
    char buf[3];
    // Only the low byte is printed: 0x1AB gives "AB" and -1 gives "FF".
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    return buf;
}

TIniFile TIniFile::FromFile(const std::string& fileName) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, reads as an empty INI.
    if (!std::filesystem::exists(fileName, ec)) return {};
    return FromText(ReadRegularTextFile(fileName));
}

TIniFile TIniFile::FromText(std::string_view text) {
    text = WithoutUTF8BOM(text);
    TIniFile ini;
    Section* current = nullptr;
    size_t pos = 0;
    // The <= lets a last line without a newline be read; setting pos past the end then ends the
    // loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Every carriage return at the end: keeping one of two would lose one on each save.
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line = Trim(raw);
        // Text ending in a newline leaves an empty last piece, which is dropped so that saving
        // adds no blank line.
        if (nl == std::string_view::npos && line.empty()) break;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A header repeated in any letter case joins the first section of that name.
            current = &ini.SectionFor(Trim(std::string_view(line).substr(1, line.size() - 2)));
            continue;
        }
        Line l;
        size_t eq = line.find('=');
        bool comment = line.empty() || line[0] == ';' || line[0] == '#';
        if (!comment && eq != std::string::npos) {
            l.Key = Trim(std::string_view(line).substr(0, eq));
            l.Value = Trim(std::string_view(line).substr(eq + 1));
            l.IsEntry = !l.Key.empty();
        }
        // Comments, blank lines and lines without a key keep their raw text, spaces included, so
        // ToText writes them back unchanged.
        if (!l.IsEntry) l.Value = std::string(raw);
        if (!current) {
            // Lines before the first header, entries among them, are kept raw in the preamble and
            // cannot be looked up.
            ini.preamble_.push_back(std::string(raw));
            continue;
        }
        if (l.IsEntry) {
            // The first of two equal keys wins, as readers of these files expect.
            if (current->Index.count(ToLower(l.Key))) continue;
            current->Index.emplace(ToLower(l.Key), current->Lines.size());
        }
        // A skipped duplicate never reaches Lines, so ToText leaves it out of the text written
        // back.
        current->Lines.push_back(std::move(l));
    }
    return ini;
}

std::string TIniFile::ToText() const {
    std::string out;
    for (const auto& p : preamble_) out += p + "\n";
    for (const auto& s : sections_) {
        out += "[" + s.Name + "]\n";
        // Entries are written as key=value without any spaces the file had around the =, and every
        // line ends in \n, so CRLF files come back with LF.
        for (const auto& l : s.Lines) out += l.IsEntry ? l.Key + "=" + l.Value + "\n" : l.Value + "\n";
    }
    return out;
}

bool TIniFile::SaveToFile(const std::string& fileName) const {
    try {
        // Only an EditorError becomes false, and the caller learns nothing of its cause.
        WriteFileAtomically(fileName, ToText());
    } catch (const EditorError&) {
        return false;
    }
    return true;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    auto it = sectionIndex_.find(ToLower(name));
    // The pointer is into sections_, so a section added later through SectionFor may move it.
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TIniFile::Section& TIniFile::SectionFor(std::string_view name) {
    // A new section is appended and indexed at its position; an existing one keeps its first
    // spelling, whatever case name has.
    auto [it, fresh] = sectionIndex_.try_emplace(ToLower(name), sections_.size());
    if (fresh) sections_.push_back(Section{std::string(name), {}, {}});
    return sections_[it->second];
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const { return Value(section, key).has_value(); }

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    auto it = s->Index.find(ToLower(key));
    if (it == s->Index.end()) return std::nullopt;
    // Non-entry lines are never indexed, so only entries are found here.
    return s->Lines[it->second].Value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = Value(section, key);
    return v ? *v : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    auto v = Value(section, key);
    if (!v) return def;
    // A value that does not parse, such as "ten" or "12 px", gives def just as a missing key does.
    auto n = ParseInt(*v);
    return n ? *n : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero number is true, and text such as "true" is not a number, so it gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionFor(section);
    // A new key goes at the end of its section, after any trailing comments, and a missing section
    // is created at the end; an existing key keeps its spelling and place, and only its value
    // changes.
    auto [it, fresh] = s.Index.try_emplace(ToLower(key), s.Lines.size());
    if (fresh)
        s.Lines.push_back(Line{std::string(key), std::string(value), true});
    else
        s.Lines[it->second].Value = std::string(value);
}

std::vector<std::string> TIniFile::Sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.Name);
    return out;
}

std::vector<std::string> TIniFile::Keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = FindSection(section))
        for (const auto& l : s->Lines)
            if (l.IsEntry) out.push_back(l.Key);
    return out;
}
