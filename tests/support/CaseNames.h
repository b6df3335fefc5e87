#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// Names of the cases of parameterised suites, from what the cases hold: a failing case names
// its input in the test's output and can be run alone with --gtest_filter.
namespace testsupport {

// A text as a name: ASCII letters and digits as they are; "-" as "Minus", "." as "Point", "+"
// as "Plus", "*" as "Times", "/" as "By", "%" as "Percent", other ASCII characters as "_"; a
// character beyond ASCII as "U" and its code point in hexadecimal; an empty text as "Empty".
inline std::string textName(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    if (text.empty())
        return "Empty";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                out += char(c);
            else if (c == '-')
                out += "Minus";
            else if (c == '.')
                out += "Point";
            else if (c == '+')
                out += "Plus";
            else if (c == '*')
                out += "Times";
            else if (c == '/')
                out += "By";
            else if (c == '%')
                out += "Percent";
            else
                out += '_';
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        unsigned code = c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        std::string digits;
        do {
            digits.insert(digits.begin(), hex[code % 16]);
            code /= 16;
        } while (code != 0);
        out += 'U' + digits;
    }
    return out;
}

template<class T>
std::string namePart(const T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "Yes" : "No";
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        const long long n = static_cast<long long>(value);
        return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        std::ostringstream text;
        text.precision(15);
        text << value;
        return textName(text.str());
    } else {
        return textName(std::string_view(value));
    }
}

// The parts' names joined by "_".
template<class... Parts>
std::string caseName(const Parts &...parts)
{
    std::string out;
    ((out += (out.empty() ? "" : "_") + namePart(parts)), ...);
    return out;
}

} // namespace testsupport
