/*
 * Answers queries on the performance root with the block Windows gives or, failing that, with one
 * put together here. A query first asks the bridge for the real block and walks its records for
 * the processor object; when that is found, the block is copied out. Otherwise idle time,
 * processor count, computer name and current time are gathered and laid out by
 * buildProcessorBlock. One lock is held over the whole query, as the reused buffer and the flag
 * that stops further asking are shared between callers.
 */
#include "host/windows/PerformanceData.h"

#include "bridge/Registry.h"
#include "bridge/System.h"
#include "host/PerformanceBlock.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>

namespace platform::host {

namespace {

constexpr DWORD kProcessorObject = 238;

// Reads four bytes, lowest first, so 2C 01 00 00 gives 300. There is no bounds check: the caller
// must know that at + 3 lies inside the vector.
DWORD get32(const std::vector<BYTE>& b, std::size_t at)
{
    return static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 | static_cast<DWORD>(b[at + 2]) << 16 |
           static_cast<DWORD>(b[at + 3]) << 24;
}

BlockTime timeNow()
{
    BlockTime time;
    time.perfTime = bridge::performanceCounter();
    time.perfFreq = bridge::performanceFrequency();
    time.perfTime100nSec = bridge::systemTimeAsFileTime();
    // FILETIME to calendar: 100 ns units since 1601, 11644473600 s before 1970.
    const std::uint64_t unixSeconds = time.perfTime100nSec / 10000000 - 11644473600ull;
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    time.year = static_cast<WORD>(utc.tm_year + 1900);
    time.month = static_cast<WORD>(utc.tm_mon + 1);
    time.dayOfWeek = static_cast<WORD>(utc.tm_wday);
    time.day = static_cast<WORD>(utc.tm_mday);
    time.hour = static_cast<WORD>(utc.tm_hour);
    time.minute = static_cast<WORD>(utc.tm_min);
    // The C standard lets tm_sec reach 60 for a leap second, so it is capped at 59.
    time.second = static_cast<WORD>(std::min(utc.tm_sec, 59));
    // Whole milliseconds, then the part below a second: 12345678 units are 1234 ms, which leaves
    // 234.
    time.milliseconds = static_cast<WORD>(time.perfTime100nSec / 10000 % 1000);
    return time;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The block from GetSystemTimes; empty when Windows does not tell the times.
std::vector<BYTE> builtBlock(bool withObject)
{
    std::uint64_t idle = 0, kernel = 0, user = 0;
    if (!bridge::systemTimes(idle, kernel, user))
        return {};
    // At least one, so the division below never divides by zero and the block has an instance
    // besides the total.
    const std::uint32_t processors = std::max<std::uint32_t>(1, bridge::processorCount());
    // Whole division drops the remainder: an idle time of 1003 over 4 processors gives 250 to
    // "_Total" and to each of "0" to "3".
    const std::uint64_t share = idle / processors;
    std::vector<ProcessorInstance> instances{{"_Total", share}};
    for (std::uint32_t i = 0; i < processors; ++i)
        instances.push_back({std::to_string(i), share});
    std::string system = upper(bridge::computerName());
    if (system.empty())
        system = "LOCALHOST";
    return buildProcessorBlock(system, timeNow(), instances, withObject);
}

}  // namespace

bool WindowsPerformanceData::holdsObject(const std::vector<BYTE>& block, DWORD object)
{
    // PERF_DATA_BLOCK: TotalByteLength at 20, HeaderLength at 24, NumObjectTypes at 28; each
    // PERF_OBJECT_TYPE: TotalByteLength at 0, ObjectNameTitleIndex at 12.
    if (block.size() < 32)
        return false;
    // The smaller of the declared and the real size bounds the walk: a block that claims 4096
    // bytes but holds 1000 is walked to 1000.
    const std::size_t total = std::min<std::size_t>(get32(block, 20), block.size());
    std::size_t at = get32(block, 24);
    for (DWORD i = get32(block, 28); i > 0 && at + 16 <= total; --i) {
        if (get32(block, at + 12) == object)
            return true;
        const DWORD length = get32(block, at);
        // A zero length would leave `at` where it is and read the same record again until the
        // count ran out.
        if (length == 0)
            break;
        at += length;
    }
    return false;
}

LONG WindowsPerformanceData::openKey(std::string_view path)
{
    return path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG WindowsPerformanceData::queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                                        DWORD* cbData)
{
    if (!keyPath.empty())
        return ERROR_FILE_NOT_FOUND;
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(m_lock);
    // Once the flag is set the bridge is not called at all. A query that fails leaves the flag
    // alone, so the next one asks Windows again.
    if (!m_realLacksProcessor && bridge::queryPerformanceData(std::string(name), m_real) == ERROR_SUCCESS) {
        std::vector<BYTE> real(m_real.begin(), m_real.end());
        if (holdsObject(real, kProcessorObject))
            return copyBlock(real, type, data, cbData);
        // Only a block that was asked for the object and came without it says Windows has none.
        m_realLacksProcessor = wantsProcessorObject(name);
    }
    // Reached when the real query was skipped, failed or came back without the object.
    const std::vector<BYTE> built = builtBlock(wantsProcessorObject(name));
    if (built.empty())
        return ERROR_CANTREAD;
    return copyBlock(built, type, data, cbData);
}

}  // namespace platform::host
