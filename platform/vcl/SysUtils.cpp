// The framework's conversions between numbers and text.
#include "vcl/SysUtils.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vcl {

// Works left to right through blanks, one sign, an optional base prefix and then digits to the
// very end. `out` is written only once the whole text has been accepted.
bool TryStrToInt(const std::string& text, int& out)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches a text with no digits after the sign or prefix, such as "-", "$" or "0x".
    if (i == text.size())
        return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = value * base + digit;
        // Checking after each digit keeps `value` far from overflowing 64 bits, however long the
        // text is. The decimal limit is one above INT_MAX so that "-2147483648" gets through; the
        // same digits without a minus are turned down after the loop.
        if (value > (base == 16 ? std::int64_t{UINT32_MAX} : std::int64_t{INT_MAX} + 1))
            return false;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
        out = static_cast<int>(static_cast<std::uint32_t>(value));
        // Negating as unsigned wraps instead of overflowing: "-$1" gives -1, and "-$80000000"
        // stays the lowest int.
        if (negative)
            out = static_cast<int>(0u - static_cast<std::uint32_t>(out));
        return true;
    }
    if (negative) {
        out = static_cast<int>(-value);
        return true;
    }
    if (value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

int StrToIntDef(const std::string& text, int defaultValue)
{
    int value;
    // `value` starts unset, so it may be read only when the conversion succeeded.
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::string FloatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    // The 15 significant digits and the exponent of the rounded value: "-1.23450000000000E+05".
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14E", value);
    const std::string text = buffer;
    const bool negative = text[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    // Joins the leading digit and the 14 decimals, stepping over the point by position, whichever
    // character it is.
    std::string digits = text.substr(first, 1) + text.substr(first + 2, 14);
    const int exponent = std::atoi(text.c_str() + text.find('E') + 1);
    // For zero nothing but '0' is found, so npos + 1 wraps to 0 and all digits go; negative zero
    // therefore also gives "0".
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.empty())
        return "0";

    const char point = DecimalSeparator();
    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += point + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0";
        out += point;
        // 0.00123 has exponent -3 and digits "123": two zeros follow the point.
        out += std::string(-exponent - 1, '0') + digits;
    } else {
        // 123.5 has exponent 2, so three of its digits "1235" stand before the point; 1200 keeps
        // only "12" and is padded with two zeros.
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += point + digits.substr(whole);
        }
    }
    return out;
}

} // namespace vcl
