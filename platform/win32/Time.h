// Calendar time records and their conversion: the performance data carries its time stamp as a
// SYSTEMTIME, and the processor-load sampler measures intervals as FILETIME counts.
#pragma once

#include "win32/WinTypes.h"

// A calendar date and time of day (UTC where the platform stamps it), each field a WORD.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;  // 1 = January
    WORD wDayOfWeek;  // 0 = Sunday; ignored on input
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

// 100-nanosecond intervals since 1 January 1601, split in two DWORDs (low part first).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

// Converts a calendar time to a FILETIME. FALSE, with *lpFileTime untouched, when a field is out of
// its range: year 1601..30827, month 1..12, day within the month, hour < 24, minute and second < 60,
// milliseconds < 1000. wDayOfWeek is not consulted.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
