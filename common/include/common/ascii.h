// ASCII letter case folding. Game data names and script words compare without
// regard to letter case in the C locale, whatever the process locale is.
#pragma once

#include <string>
#include <string_view>

namespace kelvor::common {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
constexpr unsigned char AsciiLower(unsigned char c) { return static_cast<unsigned char>(AsciiLower(static_cast<char>(c))); }
constexpr unsigned char AsciiUpper(unsigned char c) { return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c))); }

inline std::string AsciiLowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = AsciiLower(c);
    return out;
}

inline std::string AsciiUppered(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = AsciiUpper(c);
    return out;
}

// True when a and b are equal with ASCII letters compared without case.
constexpr bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace kelvor::common
