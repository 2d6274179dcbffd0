// The framework's conversions: whole numbers read from text, and floats written in the general form at
// each boundary between the fixed and the exponent form.
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(SysUtilsTest, TryStrToIntReadsTheFrameworksNumberForms)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Decimal text must fit a signed 32-bit int, while hex text may fill all 32 bits and is taken
    // as their pattern: $FFFFFFFF is -1, but $100000000 needs a 33rd bit and fails. Leading blanks
    // are skipped; a trailing blank or a leading tab is refused.
    const Case cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+3", true, 3},
        {"$1F", true, 31},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12ab", false, 0},
        {"1 ", false, 0},
        {"\t1", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects this value, so any write on a failed conversion is seen.
        int out = 0x5EED;
        EXPECT_EQ(vcl::TryStrToInt(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 0x5EED) << "untouched when it is no number";
        // The variant with a default must accept and refuse exactly the same texts.
        EXPECT_EQ(vcl::StrToIntDef(c.text, -99), c.ok ? c.value : -99);
    }
}

} // namespace

TEST(FloatToStr, GeneralFormAtEveryMagnitude)
{
    // At most 15 significant digits are written, without trailing zeros: 2.0 / 3 ends in a rounded
    // 7. Rounding comes before the choice of form, so 999999999999999.9 first becomes
    // 1000000000000000, which has 16 digits, and is written 1E15. The exponent has no plus sign
    // and no padding, and negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {16, "16"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        // The small end: fixed down to 0.00001, exponent below, decided on the rounded value.
        {0.0001, "0.0001"},
        {0.00005, "0.00005"},
        {0.000012345, "0.000012345"},
        {0.00001, "0.00001"},
        {0.0000099999999999999999, "0.00001"},
        {0.00000999, "9.99E-6"},
        {0.000001, "1E-6"},
        {-0.0000015, "-1.5E-6"},
        {1.5e-7, "1.5E-7"},
        {1e-300, "1E-300"},
        // The large end: fixed up to 15 digits before the point, exponent beyond.
        {123456789012345, "123456789012345"},
        {12345678901234.5, "12345678901234.5"},
        {999999999999999, "999999999999999"},
        {999999999999999.9, "1E15"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {-2.5e20, "-2.5E20"},
        {1e100, "1E100"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::FloatToStr(c.value), c.text) << c.text;
}

TEST(FloatToStr, NotANumberAndInfinities)
{
    // These have no digits to format, so they are written as upper-case names, and only infinity
    // carries a sign.
    EXPECT_EQ(vcl::FloatToStr(std::nan("")), "NAN");
    EXPECT_EQ(vcl::FloatToStr(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(vcl::FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}
