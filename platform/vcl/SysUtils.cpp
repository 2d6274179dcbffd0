#include "vcl/SysUtils.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl {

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
    std::string digits = text.substr(first, 1) + text.substr(first + 2, 14);
    const int exponent = std::atoi(text.c_str() + text.find('E') + 1);
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.empty())
        return "0";

    const QChar separator = QLocale::system().decimalPoint().front();
    const char point = separator.unicode() < 0x80 ? separator.toLatin1() : '.';
    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += point + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0";
        out += point;
        out += std::string(-exponent - 1, '0') + digits;
    } else {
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

}  // namespace vcl
