#pragma once
// A small, strict JSON reader and a writer with a fixed layout, for the level folders that people edit
// and keep in version control. The reader takes whole numbers only, refuses duplicate keys, trailing
// commas and comments, and says where it stopped (line and column, from 1). The writer keeps keys in
// the order they were set and puts a value marked Inline on one line, so that one changed value is a
// one-line change.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rom/Errors.h"

class TJson {
public:
    enum class TKind { Null, Bool, Int, String, Array, Object };

    TJson() = default;
    static TJson Int(long long v);
    static TJson String(std::string v);
    static TJson Bool(bool v);
    static TJson Array();
    static TJson Object();

    TKind Kind() const { return kind_; }
    bool Is(TKind k) const { return kind_ == k; }
    long long IntValue() const { return int_; }
    bool BoolValue() const { return int_ != 0; }
    const std::string& StringValue() const { return string_; }
    const std::vector<TJson>& Items() const { return items_; }
    const std::vector<std::pair<std::string, TJson>>& Members() const { return members_; }
    // The member's value, or nullptr.
    const TJson* Find(std::string_view key) const;

    TJson& Add(TJson item);
    TJson& Set(std::string key, TJson value);
    // Written on one line, however many items it holds.
    TJson&& Inline() &&;
    TJson& Inline() &;
    bool IsInline() const { return inline_; }

    // Where the reader found the value.
    int Line = 0;
    int Column = 0;

private:
    TKind kind_ = TKind::Null;
    long long int_ = 0;
    bool inline_ = false;
    std::string string_;
    std::vector<TJson> items_;
    std::vector<std::pair<std::string, TJson>> members_;
};

// "line 3, column 7: expected ',' or '}'"
class TJsonError : public EditorError {
public:
    TJsonError(int line, int column, const std::string& what)
        : EditorError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what), Line(line), Column(column) {}
    int Line, Column;
};

// Throws TJsonError. A UTF-8 byte-order mark at the start is skipped.
TJson ParseJson(std::string_view text);
// Two-space indentation, ending with a line break.
std::string WriteJson(const TJson& value);
std::string JsonQuote(std::string_view text);
