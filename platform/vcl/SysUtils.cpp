// The framework's text-to-number conversions.
#include "vcl/SysUtils.h"

#include <climits>
#include <cstdint>

namespace vcl {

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
        if (value > (base == 16 ? std::int64_t{UINT32_MAX} : std::int64_t{INT_MAX} + 1))
            return false;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
        out = static_cast<int>(static_cast<std::uint32_t>(value));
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
    return TryStrToInt(text, value) ? value : defaultValue;
}

} // namespace vcl
