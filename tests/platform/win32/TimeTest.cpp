// SystemTimeToFileTime: the conversion and the ranges it accepts.
#include "win32/Time.h"

#include <gtest/gtest.h>

namespace {

// Checks SystemTimeToFileTime with one table of times and their expected tick counts and one of
// fields it must refuse. ticks() joins the two 32-bit halves of a FILETIME into one count of
// 100-nanosecond units since 1601. The output is filled with 0xbdbdbdbd before each call, so a
// missing or unwanted write shows.
std::uint64_t ticks(const FILETIME& ft) { return std::uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

TEST(SystemTimeToFileTime, Converts)
{
    struct Case {
        SYSTEMTIME time;
        std::uint64_t expected;
    };
    // The third field, the day of the week, does not affect the result: 1 January 1601 was a
    // Monday, yet its rows carry 0. One millisecond makes 10000 units.
    const Case table[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, 0},
        {{1601, 1, 0, 1, 0, 0, 0, 1}, 10000},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},  // a leap day of a 400th year
        {{2024, 3, 4, 14, 12, 0, 0, 0}, 133548912000000000ull},
        {{2024, 12, 6, 31, 23, 59, 59, 999}, 133801631999990000ull},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},  // the last moment there is
    };
    for (const Case& c : table) {
        FILETIME ft{0xbdbdbdbd, 0xbdbdbdbd};
        EXPECT_EQ(SystemTimeToFileTime(&c.time, &ft), TRUE) << c.time.wYear;
        EXPECT_EQ(ticks(ft), c.expected) << c.time.wYear;
    }
}

TEST(SystemTimeToFileTime, RejectsFieldsOutOfRange)
{
    // Apart from the all-zero row, each row puts a single field one step outside its range.
    const SYSTEMTIME table[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0},
        {30828, 1, 0, 1, 0, 0, 0, 0},
        {2024, 0, 0, 1, 0, 0, 0, 0},
        {2024, 13, 0, 1, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},
        {2023, 2, 0, 29, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},  // a century that is not a leap year
        {2024, 4, 0, 31, 0, 0, 0, 0},
        {2024, 1, 0, 1, 24, 0, 0, 0},
        {2024, 1, 0, 1, 0, 60, 0, 0},
        {2024, 1, 0, 1, 0, 0, 60, 0},
        {2024, 1, 0, 1, 0, 0, 0, 1000},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& t : table) {
        FILETIME ft{0xbdbdbdbd, 0xbdbdbdbd};
        EXPECT_EQ(SystemTimeToFileTime(&t, &ft), FALSE) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(ft.dwLowDateTime, 0xbdbdbdbdu);
        EXPECT_EQ(ft.dwHighDateTime, 0xbdbdbdbdu);
    }
    SYSTEMTIME ok{2024, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(SystemTimeToFileTime(&ok, nullptr), FALSE);
    EXPECT_EQ(SystemTimeToFileTime(nullptr, nullptr), FALSE);
}

}  // namespace
