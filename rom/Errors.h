#pragma once
// Errors that travel to the general error report: the editor shows the text and goes on,
// the command line prints it and exits with status 2.

#include <stdexcept>
#include <string>

class EditorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "'%s' is not a valid integer value". Control characters show as '?': a NUL would end the message
// there, a line break would split it.
inline EditorError ConvertError(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return EditorError("'" + text + "' is not a valid integer value");
}

// "List index out of bounds (%d)"
inline EditorError ListIndexError(long long index) {
    return EditorError("List index out of bounds (" + std::to_string(index) + ")");
}
