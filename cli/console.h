#pragma once
// The command line's output streams, written through C's stdio. Not std::cout and std::cerr: <iostream>
// sets up its eight standard streams and the locale on every run, about a millisecond and half a megabyte,
// as much as a small patch takes to make.

#include <charconv>
#include <cstdio>
#include <string_view>
#include <type_traits>

class TConsole {
public:
    explicit TConsole(std::FILE* f) : f_(f) {}
    TConsole& operator<<(std::string_view s) {
        std::fwrite(s.data(), 1, s.size(), f_);
        return *this;
    }
    TConsole& operator<<(char c) {
        std::fputc(c, f_);
        return *this;
    }
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    TConsole& operator<<(T v) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        std::fwrite(buf, 1, static_cast<size_t>(end - buf), f_);
        return *this;
    }

private:
    std::FILE* f_;
};

inline TConsole Out{stdout}, Err{stderr};
