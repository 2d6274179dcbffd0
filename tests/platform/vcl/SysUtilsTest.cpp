// The framework's reading of whole numbers from text.
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(SysUtilsTest, TryStrToIntReadsTheFrameworksNumberForms)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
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
        int out = 0x5EED;
        EXPECT_EQ(vcl::TryStrToInt(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 0x5EED) << "untouched when it is no number";
        EXPECT_EQ(vcl::StrToIntDef(c.text, -99), c.ok ? c.value : -99);
    }
}

} // namespace
