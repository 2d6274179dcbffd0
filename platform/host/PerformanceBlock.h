// The performance data block of HKEY_PERFORMANCE_DATA with a "Processor" object (title index 238), in
// the platform's byte layout (32-bit records, little-endian), as the Linux host builds it from the
// kernel's figures and the Windows host from GetSystemTimes where Windows gives no processor object.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

// One instance of the object: its name ("_Total", "0", "1", ...) and its idle time in 100 ns units.
struct ProcessorInstance {
    std::string name;
    std::uint64_t idle = 0;
};

// When the block was taken: the UTC date and time (SYSTEMTIME's fields), the high-resolution counter
// with its frequency, and the time as a FILETIME (100 ns units since 1601).
struct BlockTime {
    WORD year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    std::uint64_t perfTime = 0;
    std::uint64_t perfFreq = 0;
    std::uint64_t perfTime100nSec = 0;
};

// The whole block: the header naming `system`, then, when `withObject`, the processor object with one
// counter, "% Processor Time" (title index 6, an inverse 100 ns timer whose value is the idle time),
// and `instances` in their order.
std::vector<BYTE> buildProcessorBlock(const std::string& system, const BlockTime& time,
                                      const std::vector<ProcessorInstance>& instances, bool withObject);

// True when the value name asks for the processor object: a list of object indices with 238 in it, or
// "Global" (every object).
bool wantsProcessorObject(std::string_view name);

// Hands `block` out as RegQueryValueExA does: type REG_BINARY; with `data` null only the size;
// ERROR_MORE_DATA with the needed size in *cbData when `data` is too small.
LONG copyBlock(const std::vector<BYTE>& block, DWORD* type, BYTE* data, DWORD* cbData);

}  // namespace platform::host
