/*
 * Builds TJson values and turns them to and from text. TParser reads a whole document by recursive
 * descent over a string_view, recording the line and column of every value and placing errors the
 * same way. It takes only what level folders use: whole numbers within int, keys in double quotes
 * appearing once per object, no trailing commas, and nesting to a fixed depth. WriteValue prints
 * with two-space indentation and puts a value marked inline, with everything inside it, on one
 * line. Members keep their insertion order from parsing through writing.
 */
#include "levels/json.h"

#include <cstdio>
#include <limits>

#include "model/IniFile.h"

TJson TJson::Int(long long v) {
    TJson j;
    j.kind_ = TKind::Int;
    j.int_ = v;
    return j;
}

TJson TJson::String(std::string v) {
    TJson j;
    j.kind_ = TKind::String;
    j.string_ = std::move(v);
    return j;
}

TJson TJson::Bool(bool v) {
    TJson j;
    j.kind_ = TKind::Bool;
    // A Bool keeps its value in int_, as 1 or 0.
    j.int_ = v;
    return j;
}

TJson TJson::Array() {
    TJson j;
    j.kind_ = TKind::Array;
    return j;
}

TJson TJson::Object() {
    TJson j;
    j.kind_ = TKind::Object;
    return j;
}

// A linear search returning the first member with that key, or null; parsed objects never hold a
// key twice, but Set does not check.
const TJson* TJson::Find(std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return &v;
    return nullptr;
}

// The returned reference is to the new item and holds until the next Add, which may move the
// vector's storage.
TJson& TJson::Add(TJson item) {
    items_.push_back(std::move(item));
    return items_.back();
}

// As with Add, the reference holds until the next Set on this object.
TJson& TJson::Set(std::string key, TJson value) {
    members_.emplace_back(std::move(key), std::move(value));
    return members_.back().second;
}

// This overload lets a freshly built value be marked and passed on in one expression, moving out
// of it.
TJson&& TJson::Inline() && {
    inline_ = true;
    return std::move(*this);
}

TJson& TJson::Inline() & {
    inline_ = true;
    return *this;
}

// ---------------------------------------------------------------- reading

namespace {

// Nesting this deep is no level folder; the limit keeps hostile text from exhausting the stack.
constexpr int MaxDepth = 64;

class TParser {
public:
    // text_ is a view, so the text must outlive the parser.
    explicit TParser(std::string_view text) : text_(text) {}

    // A document is one value with only whitespace around it; empty text fails with "expected a
    // value, found the end of the file".
    TJson Document() {
        SkipSpace();
        TJson value = Value(0);
        SkipSpace();
        if (pos_ < text_.size()) Fail("unexpected text after the end of the document");
        return value;
    }

private:
    // Errors are placed at the current line and column; where the message should point at a
    // token's start, callers set line_ and column_ back first.
    [[noreturn]] void Fail(const std::string& what) const { throw TJsonError(line_, column_, what); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    // Columns count bytes, so a multi-byte UTF-8 character advances the column by its byte count.
    // A newline moves to the next line at column 1.
    void Next() {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
    // Only space, tab, newline and carriage return count as whitespace.
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) Next();
    }
    void Expect(char c, const char* what) {
        if (Peek() != c) Fail(std::string("expected ") + what + Found());
        Next();
    }
    // For error messages: printable ASCII is quoted, and any other byte is shown in hex.
    std::string Found() const {
        if (AtEnd()) return ", found the end of the file";
        const unsigned char c = static_cast<unsigned char>(Peek());
        if (c < 0x20 || c >= 0x7F) {
            char buf[32];
            std::snprintf(buf, sizeof buf, ", found byte $%02X", c);
            return buf;
        }
        return std::string(", found '") + static_cast<char>(c) + "'";
    }

    TJson Value(int depth) {
        // The top value is at depth 0, so a value at depth 65, the 66th level of nesting, is
        // refused.
        if (depth > MaxDepth) Fail("values nested more than " + std::to_string(MaxDepth) + " deep");
        // The position is taken before reading, so each value records where it begins.
        const int line = line_, column = column_;
        TJson v;
        const char c = Peek();
        if (c == '{')
            v = Object(depth);
        else if (c == '[')
            v = Array(depth);
        else if (c == '"')
            v = TJson::String(String());
        else if (c == '-' || (c >= '0' && c <= '9'))
            v = Number();
        else if (Word("true"))
            v = TJson::Bool(true);
        else if (Word("false"))
            v = TJson::Bool(false);
        else if (Word("null"))
            v = TJson();
        else
            Fail("expected a value" + Found());
        v.Line = line;
        v.Column = column;
        return v;
    }

    // Matches the letters only; a letter right after them is left to the caller, which then fails
    // on it. substr stops at the text's end, so a short remainder does not match.
    bool Word(std::string_view w) {
        if (text_.substr(pos_, w.size()) != w) return false;
        for (size_t i = 0; i < w.size(); ++i) Next();
        return true;
    }

    TJson Object(int depth) {
        TJson obj = TJson::Object();
        Next();  // {
        SkipSpace();
        if (Peek() == '}') {
            Next();
            return obj;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') Fail("expected a key in double quotes" + Found());
            const int line = line_, column = column_;
            std::string key = String();
            // For a repeated key, the error is moved back to that key's opening quote.
            if (obj.Find(key)) {
                line_ = line;
                column_ = column;
                Fail("the key " + JsonQuote(key) + " appears twice");
            }
            SkipSpace();
            Expect(':', "':' after the key");
            SkipSpace();
            obj.Set(std::move(key), Value(depth + 1));
            SkipSpace();
            // After a comma another member must follow.
            if (Peek() == ',') {
                Next();
                SkipSpace();
                if (Peek() == '}') Fail("a ',' before '}': the last member takes no comma");
                continue;
            }
            Expect('}', "',' or '}' after an object member");
            return obj;
        }
    }

    TJson Array(int depth) {
        TJson arr = TJson::Array();
        Next();  // [
        SkipSpace();
        if (Peek() == ']') {
            Next();
            return arr;
        }
        for (;;) {
            SkipSpace();
            // Each item is read one level deeper.
            arr.Add(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                Next();
                SkipSpace();
                if (Peek() == ']') Fail("a ',' before ']': the last item takes no comma");
                continue;
            }
            Expect(']', "',' or ']' after an array item");
            return arr;
        }
    }

    // Encodes cp in one to four bytes by range. Example: 0xE9 gives 0xC3 0xA9.
    static void AppendUTF8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits in either case, most significant first.
    unsigned Hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                Fail("expected four hexadecimal digits after \\u" + Found());
            v = v * 16 + static_cast<unsigned>(d);
            Next();
        }
        return v;
    }

    std::string String() {
        Next();  // "
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("a string without its closing '\"'");
            const char c = Peek();
            if (c == '"') {
                Next();
                return out;
            }
            // Raw control bytes are refused; other bytes, UTF-8 included, are copied as they are.
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character inside a string (write it as an escape)" + Found());
            if (c != '\\') {
                out += c;
                Next();
                continue;
            }
            Next();
            const char e = Peek();
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                Next();
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp < 0xDC00) {
                    if (Peek() != '\\') Fail("a lone high surrogate in a \\u escape");
                    Next();
                    if (Peek() != 'u') Fail("a lone high surrogate in a \\u escape");
                    Next();
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low >= 0xE000) Fail("a high surrogate without its low surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    Fail("a lone low surrogate in a \\u escape");
                }
                AppendUTF8(out, cp);
                // continue skips the Next below, since Hex4 has already consumed the digits.
                continue;
            }
            default: Fail("an unknown escape '\\" + std::string(1, e) + "'");
            }
            // Consumes the escape's letter.
            Next();
        }
    }

    TJson Number() {
        const int line = line_, column = column_;
        const bool negative = Peek() == '-';
        if (negative) Next();
        if (Peek() < '0' || Peek() > '9') Fail("expected a digit after '-'" + Found());
        // "0" and "-0" are allowed, and "-0" reads as 0; a zero followed by another digit is
        // refused.
        if (Peek() == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9')
            Fail("a number with a leading zero");
        // Whole numbers only: every number in a level folder counts something.
        long long v = 0;
        bool tooLarge = false;
        while (Peek() >= '0' && Peek() <= '9') {
            const int d = Peek() - '0';
            // Digits keep being consumed past the limit, so the error comes after the whole
            // number. Example: for 2147483648, at the last 8, v is 214748364, above (2147483647 -
            // 8) / 10 = 214748363. The limit applies before the sign, so -2147483648 is refused
            // too.
            if (v > (std::numeric_limits<int>::max() - d) / 10) tooLarge = true;
            if (!tooLarge) v = v * 10 + d;
            Next();
        }
        // Fractions and exponents are refused, with the error placed at the number's start.
        if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') {
            line_ = line;
            column_ = column;
            Fail("only whole numbers are used here");
        }
        if (tooLarge) {
            line_ = line;
            column_ = column;
            Fail("a number too large");
        }
        return TJson::Int(negative ? -v : v);
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

// The parser reads the text that WithoutUTF8BOM returns.
TJson ParseJson(std::string_view text) { return TParser(WithoutUTF8BOM(text)).Document(); }

// ---------------------------------------------------------------- writing

std::string JsonQuote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

namespace {

void WriteValue(std::string& out, const TJson& v, int indent, bool oneLine) {
    // Once a value is inline, every value inside it is written on one line too, whatever its own
    // mark.
    oneLine = oneLine || v.IsInline();
    // indent is the column of this value's closing bracket; its items and members go two spaces
    // further in.
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    switch (v.Kind()) {
    case TJson::TKind::Null: out += "null"; return;
    case TJson::TKind::Bool: out += v.BoolValue() ? "true" : "false"; return;
    case TJson::TKind::Int: out += std::to_string(v.IntValue()); return;
    case TJson::TKind::String: out += JsonQuote(v.StringValue()); return;
    case TJson::TKind::Array:
        // Empty arrays and objects are always written as [] and {}, inline or not.
        if (v.Items().empty()) {
            out += "[]";
            return;
        }
        out += oneLine ? "[" : "[\n";
        for (size_t i = 0; i < v.Items().size(); ++i) {
            if (i) out += oneLine ? ", " : ",\n";
            if (!oneLine) out += pad;
            WriteValue(out, v.Items()[i], indent + 2, oneLine);
        }
        // Example: an object whose member "a" holds an inline array of 1 and 2 is written as {, a
        // new line with two spaces and "a": [1, 2], then } on its own line.
        out += oneLine ? "]" : "\n" + std::string(static_cast<size_t>(indent), ' ') + "]";
        return;
    case TJson::TKind::Object:
        if (v.Members().empty()) {
            out += "{}";
            return;
        }
        out += oneLine ? "{" : "{\n";
        for (size_t i = 0; i < v.Members().size(); ++i) {
            if (i) out += oneLine ? ", " : ",\n";
            if (!oneLine) out += pad;
            out += JsonQuote(v.Members()[i].first) + ": ";
            WriteValue(out, v.Members()[i].second, indent + 2, oneLine);
        }
        out += oneLine ? "}" : "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
        return;
    }
}

}  // namespace

std::string WriteJson(const TJson& value) {
    std::string out;
    WriteValue(out, value, 0, false);
    // The written document ends with a newline.
    return out + "\n";
}
