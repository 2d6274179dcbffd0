/*
 * Converts a calendar date and time to a count of 100-nanosecond ticks since the start of 1601.
 * The fields are range-checked, the date becomes a day number, days and time of day become
 * seconds, and the scaled sum is split into two halves.
 */
#include "win32/Time.h"

#include "win32/Trace.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

namespace trace = platform::trace;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1 January 1601 (a Monday, and the start of a 400-year cycle) to the given date.
std::int64_t daysSince1601(int year, int month, int day)
{
    const std::int64_t y = year - 1601;
    // Leap days of completed years only; the loop below adds this year's. For 2001, y is 400:
    // 146000 + 100 - 4 + 1 = 146097 days.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += daysInMonth(year, m);
    return days + day - 1;
}

std::string shown(const SYSTEMTIME* st)
{
    if (!st)
        return "NULL";
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%04u-%02u-%02u %02u:%02u:%02u.%03u}", st->wYear, st->wMonth, st->wDay,
                  st->wHour, st->wMinute, st->wSecond, st->wMilliseconds);
    return buf;
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    BOOL result = FALSE;
    const SYSTEMTIME* st = lpSystemTime;
    // The month is checked before daysInMonth uses it as an array index; month 0 would read before
    // the table.
    if (st && lpFileTime && st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 && st->wMonth <= 12 &&
        st->wDay >= 1 && st->wDay <= daysInMonth(st->wYear, st->wMonth) && st->wHour < 24 && st->wMinute < 60 &&
        st->wSecond < 60 && st->wMilliseconds < 1000) {
        const std::int64_t seconds = daysSince1601(st->wYear, st->wMonth, st->wDay) * 86400 +
                                     st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
        // Half a second past one second into 1601 gives 10000000 + 500 * 10000 = 15000000 ticks.
        // Year 30827 still fits in 64 bits.
        const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000u +
                                    static_cast<std::uint64_t>(st->wMilliseconds) * 10000u;
        lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
        lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        result = TRUE;
    }
    if (trace::enabled())
        trace::line("SystemTimeToFileTime(" + shown(lpSystemTime) + ", " + trace::ptr(lpFileTime) +
                    ") = " + trace::dec(result));
    return result;
}
