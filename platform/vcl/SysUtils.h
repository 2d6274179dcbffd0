// The framework's exception: every component error carries its exact English message.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// "Failed to get data for '%s'" and its kin: replaces the one %s of `pattern` with `arg`.
inline std::string FormatMessage1(const std::string& pattern, const std::string& arg)
{
    std::string out = pattern;
    if (auto at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

// The framework's whole-number reading of a text: true with `out` set when `text` is one.
//   "42", "  -7", "+3"     decimal, after leading blanks and a sign
//   "$1F", "0x1F", "0X1f"  hexadecimal, filling the 32 bits ("$FFFFFFFF" is -1)
//   "", "12ab", "2147483648", "1 "   not a number: false, `out` untouched
bool TryStrToInt(const std::string& text, int& out);
// The number `text` stands for, or `defaultValue` when it is none.
int StrToIntDef(const std::string& text, int defaultValue);

// The framework's general form of a float: the value rounded to 15 significant digits, without
// trailing zeros, and without a point for a whole number. The rounded value is written in fixed form
// when it is at least 0.00001 and has at most 15 digits before the point, else in exponent form with no
// plus sign and no leading zeros in the exponent. The point is the user's decimal separator.
//   0.00001 → "0.00001"        0.00000999 → "9.99E-6"        0.0000099999999999999999 → "0.00001"
//   123456789012345 → "123456789012345"    1E15 → "1E15"    999999999999999.9 → "1E15"    NaN → "NAN"
std::string FloatToStr(double value);

// The decimal separator of the user's number format, as the backend's toolkit or system reports it;
// '.' when that separator is not one ASCII character.
char DecimalSeparator();

}  // namespace vcl
