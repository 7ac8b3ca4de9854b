/*
 * Turns bytes and numbers into the level folder's text forms and back. Each parsed JSON value is
 * wrapped in a TNode that carries its file name and dotted path, so every check can fail with a
 * message naming the exact place. ParseFolderName accepts the four kinds of file name only in the
 * exact spelling the writer uses, and WorldBlockCount scans a world map's rooms for the highest
 * block number. TNode's Member and Item extend the path as they descend; its typed readers
 * (ExpectObject, Array, Int, String, Code, HexBytes) either return a checked value or throw
 * through Fail. ReadPlaceRef combines them to turn a one-based level and stage reference into
 * zero-based numbers.
 */
#include "levels/level_text_format.h"

#include <algorithm>
#include <limits>
#include <set>

#include "model/IniFile.h"

// Joins each byte's HexByte form with single spaces and no leading or trailing space: {0x00, 0x1A,
// 0xFF} gives "00 1A FF", and an empty vector gives an empty string.
std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += HexByte(bytes[i]);
    }
    return out;
}

std::string PageFile(int page) { return "chr/page-" + HexByte(page) + ".png"; }

namespace {
// "12" (no sign, no leading zero) as a number, else none.
std::optional<int> Decimal(std::string_view s) {
    // Refuses empty text, a leading zero and more than three characters, so "0", "01" and "1000"
    // all give none. The three-character cap keeps v at most 999, far inside int.
    if (s.empty() || s.size() > 3 || s[0] == '0') return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}
}  // namespace

std::optional<TFolderName> ParseFolderName(const std::string& name) {
    using K = TFolderName::TKind;
    if (name == "project.json") return TFolderName{K::Project};
    // A page name is exactly 15 characters: "chr/page-" (9), two digits, ".png" (4). The two
    // digits are parsed and the name is rebuilt with PageFile, and only a name equal to the
    // rebuilt one is accepted, so any spelling that ParseHex reads but PageFile would not write is
    // refused.
    if (name.size() == 15 && name.rfind("chr/page-", 0) == 0 && name.substr(11) == ".png") {
        const std::optional<int> page = ParseHex(std::string_view(name).substr(9, 2));
        if (page && name == PageFile(*page)) return TFolderName{K::Page, 0, 0, *page};
        return std::nullopt;
    }
    const size_t slash = name.find('/');
    // Once the "level-" prefix matches, the slash cannot lie before index 6, so slash - 6 does not
    // wrap. The digits between go through Decimal, which is why "level-0/..." and "level-01/..."
    // give none.
    if (slash == std::string::npos || name.rfind("level-", 0) != 0) return std::nullopt;
    const std::optional<int> level = Decimal(std::string_view(name).substr(6, slash - 6));
    const std::string rest = name.substr(slash + 1);
    if (!level) return std::nullopt;
    if (rest == "level.json") return TFolderName{K::Level, *level};
    // A stage name is "stage-" (6), at least one digit and ".json" (5), so it is longer than 11
    // characters. For "stage-12.json" (13 characters) the digits are the substring at 6 of length
    // 2, "12". Any other rest, a deeper path included, gives none.
    if (rest.size() > 11 && rest.rfind("stage-", 0) == 0 && rest.substr(rest.size() - 5) == ".json")
        if (const std::optional<int> stage = Decimal(std::string_view(rest).substr(6, rest.size() - 11))) return TFolderName{K::Stage, *level, *stage};
    return std::nullopt;
}

// Collects the distinct rooms the map's screens show, then takes the highest of the 64 bytes read
// at base + 64 × room for each. Room 3 reads base + 192 to base + 255; a highest byte of 0x2F
// gives a count of 48. With no screens, highest stays -1 and the count is 0.
int WorldBlockCount(const TiNESImage& img, const TLevel& level) {
    const TOffset base = level.WorldBase();
    std::set<int> rooms;
    for (int k = 0; k < level.WorldWidth() * level.WorldHeight(); ++k) rooms.insert(level.GetWorldRoom(k));
    int highest = -1;
    for (int room : rooms)
        for (int i = 0; i < 64; ++i) highest = std::max<int>(highest, img.ReadByte(base + 64LL * room + i));
    return highest + 1;
}

// Every refusal from a node passes through here, so each message begins with Where(): the file
// name, plus ": path" when the path is not empty.
void TNode::Fail(const std::string& what) const { throw EditorError(Where() + ": " + what); }

namespace {
const char* KindName(TJson::TKind k) {
    switch (k) {
    case TJson::TKind::Null: return "null";
    case TJson::TKind::Bool: return "true or false";
    case TJson::TKind::Int: return "a number";
    case TJson::TKind::String: return "a string";
    case TJson::TKind::Array: return "a list";
    case TJson::TKind::Object: return "an object";
    }
    // Reached only for a value outside the six kinds listed; the message then gets an empty word.
    return "";
}
}  // namespace

// Refuses a non-object first, then the first member whose key is not allowed, naming that member's
// own path and listing the allowed keys in the order given. Callers pass an empty list to a value
// they already know is not an object, just to get the "expected an object" message.
void TNode::ExpectObject(std::initializer_list<const char*> allowed) const {
    if (!json_.Is(TJson::TKind::Object)) Fail(std::string("expected an object, found ") + KindName(json_.Kind()));
    for (const auto& member : json_.Members())
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return member.first == a; })) {
            std::string known;
            for (const char* a : allowed) known += std::string(known.empty() ? "" : ", ") + a;
            Member(member).Fail("unknown key (known here: " + known + ")");
        }
}

// Returns none for an absent key; otherwise the child shares this node's file and its path grows
// by ".key", or starts as key at the root: "enemies[4]" then "enemies[4].x".
std::optional<TNode> TNode::Member(const char* key) const {
    const TJson* v = json_.Find(key);
    if (!v) return std::nullopt;
    return TNode(*v, *file_, path_.empty() ? key : path_ + "." + key);
}

TNode TNode::Member(const std::pair<std::string, TJson>& member) const {
    return TNode(member.second, *file_, path_.empty() ? member.first : path_ + "." + member.first);
}

// Checks the kind and, when count is given, the exact length, using what in the message: "3 rows
// where there are 4". The returned list lives inside the TJson this node refers to.
const std::vector<TJson>& TNode::Array(std::optional<size_t> count, const char* what) const {
    if (!json_.Is(TJson::TKind::Array)) Fail(std::string("expected a list, found ") + KindName(json_.Kind()));
    if (count && json_.Items().size() != *count)
        Fail(std::to_string(json_.Items().size()) + " " + what + " where there are " + std::to_string(*count));
    return json_.Items();
}

// Indexes without a bounds check, so callers read items only after Array has confirmed the length.
// The path gains "[index]", as in "enemies[4]".
TNode TNode::Item(size_t index) const { return TNode(json_.Items()[index], *file_, path_ + "[" + std::to_string(index) + "]"); }

// The value is read as long long and checked above hi before below lo; only after both checks is
// it narrowed, so with lo and hi inside int the cast keeps the value.
int TNode::Int(int lo, int hi) const {
    if (!json_.Is(TJson::TKind::Int)) Fail(std::string("expected a whole number, found ") + KindName(json_.Kind()));
    const long long v = json_.IntValue();
    if (v > hi) Fail(std::to_string(v) + " is above " + std::to_string(hi));
    if (v < lo) Fail(std::to_string(v) + " is below " + std::to_string(lo));
    return static_cast<int>(v);
}

const std::string& TNode::String() const {
    if (!json_.Is(TJson::TKind::String)) Fail(std::string("expected a string, found ") + KindName(json_.Kind()));
    return json_.StringValue();
}

// Allows one or two characters before handing over to ParseHex: "A" and "1A" pass the length
// check, "" and "01A" do not.
std::optional<int> TNode::HexKey(const std::string& key) {
    if (key.empty() || key.size() > 2) return std::nullopt;
    return ParseHex(key);
}

// Takes a string of at most two characters that ParseHex accepts; a number, or "100", is refused
// with the message naming the kind or the text.
int TNode::Code() const {
    if (!json_.Is(TJson::TKind::String)) Fail(std::string("expected a byte in hexadecimal as a string, such as \"0D\", found ") + KindName(json_.Kind()));
    const std::string& text = json_.StringValue();
    const std::optional<int> v = text.size() <= 2 ? ParseHex(text) : std::nullopt;
    if (!v) Fail("'" + text + "' is not a byte in hexadecimal (00 to FF)");
    return *v;
}

// Splits on spaces, skipping runs of them, so leading, trailing or doubled spaces are allowed.
// Every token must be at most two characters that ParseHex reads, and the count is checked only
// after all tokens parse, so a bad token is reported before a wrong count. "0F  21 11 01" with
// count 4 gives {0x0F, 0x21, 0x11, 0x01}.
std::vector<uint8_t> TNode::HexBytes(size_t count, const char* what) const {
    const std::string& text = String();
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        const std::string token = text.substr(i, j - i);
        const std::optional<int> v = token.size() <= 2 ? ParseHex(token) : std::nullopt;
        if (!v) Fail("'" + token + "' is not a byte in hexadecimal (00 to FF)");
        out.push_back(static_cast<uint8_t>(*v));
        i = j;
    }
    if (out.size() != count) Fail(std::to_string(out.size()) + " " + what + " where there are " + std::to_string(count));
    return out;
}

// The stage key is allowed only when allowStage. Both numbers are read from 1 to 255 and stored
// minus one: {"level": 1, "stage": 2} gives Level 0, Stage 1, and without a stage Stage stays -1,
// meaning the level itself.
TPlaceRef ReadPlaceRef(const TNode& node, bool allowStage) {
    if (allowStage)
        node.ExpectObject({"level", "stage"});
    else
        node.ExpectObject({"level"});
    TPlaceRef ref;
    const std::optional<TNode> level = node.Member("level");
    if (!level) node.Fail("names no level");
    ref.Level = level->Int(1, 255) - 1;
    if (const std::optional<TNode> stage = node.Member("stage")) ref.Stage = stage->Int(1, 255) - 1;
    return ref;
}
