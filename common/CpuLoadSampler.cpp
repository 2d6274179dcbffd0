#include "common/CpuLoadSampler.h"

#include "vcl/SysUtils.h"
#include "win32/Kernel.h"
#include "win32/Registry.h"
#include "win32/Time.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using vcl::Exception;

constexpr char kUsageValue[] = "KERNEL\\CPUUsage";
constexpr std::int32_t kInitialBufferSize = 8192;
constexpr std::int32_t kBufferGrowth = 4096;
// A source that asks for ever more room is broken; past this the read counts as failed instead of
// growing the buffer without end.
constexpr std::int32_t kMaxBufferSize = 64 * 1024 * 1024;
// More instances than any machine has processors: a larger count in a damaged block is cut to this,
// so that the arrays and the walk stay bounded.
constexpr std::int32_t kMaxProcessors = 65536;

constexpr DWORD kProcessorObject = 238;
constexpr DWORD kProcessorTimeCounter = 6;

static_assert(sizeof(OSVERSIONINFOA) == 148);

struct SamplerState {
    bool moduleStarted = false;
    bool isNtFamily = false;

    // Windows 95/98/Me
    bool statisticsStarted = false;
    HKEY statDataKey = nullptr;
    DWORD lastUsage = 0;

    // NT family
    std::vector<BYTE> perfBuffer;
    std::int32_t perfBufferSize = kInitialBufferSize;
    std::size_t perfDataLength = 0;  // bytes of perfBuffer that hold the last block read
    std::int32_t processorCount = -1;
    std::vector<std::int64_t> currentCounters, previousCounters;
    // Which processors the latest block and the one before it carried; a load needs both.
    std::vector<bool> inLatest, inPrevious;
    std::int64_t currentTime = 0, previousTime = 0;
};

SamplerState g_state;

void ensureStarted()
{
    if (!g_state.moduleStarted)
        CpuLoadSamplerStart();
}

// Reads the 4-byte usage value of an open statistics key; false, with `usage` untouched, when the
// read fails or returns anything but 4 bytes.
bool readUsage(HKEY key, DWORD& usage)
{
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, kUsageValue, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != 4)
        return false;
    usage = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return true;
}

// The block as read, with every field fetched through a bounds check: a damaged block (offsets
// pointing outside it, fewer instances than expected) can make a lookup fail, never read outside it.
class Block {
public:
    Block(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool fits(std::uint64_t at, std::uint64_t width) const { return at <= m_size && m_size - at >= width; }
    bool u16(std::uint64_t at, WORD& out) const
    {
        if (!fits(at, 2))
            return false;
        out = static_cast<WORD>(m_data[at] | m_data[at + 1] << 8);
        return true;
    }
    bool u32(std::uint64_t at, DWORD& out) const
    {
        if (!fits(at, 4))
            return false;
        out = 0;
        for (int i = 3; i >= 0; --i)
            out = out << 8 | m_data[at + i];
        return true;
    }
    bool i64(std::uint64_t at, std::int64_t& out) const
    {
        if (!fits(at, 8))
            return false;
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | m_data[at + i];
        out = static_cast<std::int64_t>(v);
        return true;
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
};

// PERF_DATA_BLOCK, PERF_OBJECT_TYPE, PERF_COUNTER_DEFINITION, PERF_INSTANCE_DEFINITION and
// PERF_COUNTER_BLOCK fields, by byte offset in the 32-bit layout.
namespace at {
constexpr std::uint64_t blockHeaderLength = 24, blockNumObjectTypes = 28, blockSystemTime = 36;
constexpr std::uint64_t objTotalByteLength = 0, objDefinitionLength = 4, objHeaderLength = 8,
                        objNameTitleIndex = 12, objNumCounters = 32, objNumInstances = 40;
constexpr std::uint64_t objFixedPart = 44;  // up to and including NumInstances
constexpr std::uint64_t defByteLength = 0, defNameTitleIndex = 4, defCounterOffset = 36;
constexpr std::uint64_t instByteLength = 0;
constexpr std::uint64_t counterBlockByteLength = 0;
}  // namespace at

void readPerformanceData()
{
    auto& s = g_state;
    DWORD size = static_cast<DWORD>(s.perfBufferSize);
    LONG result = RegQueryValueExA(HKEY_PERFORMANCE_DATA, "238", nullptr, nullptr, s.perfBuffer.data(), &size);
    while (result == ERROR_MORE_DATA && s.perfBufferSize <= kMaxBufferSize - kBufferGrowth) {
        s.perfBufferSize += kBufferGrowth;
        s.perfBuffer.resize(static_cast<std::size_t>(s.perfBufferSize));  // contents kept
        size = static_cast<DWORD>(s.perfBufferSize);
        result = RegQueryValueExA(HKEY_PERFORMANCE_DATA, "238", nullptr, nullptr, s.perfBuffer.data(), &size);
    }
    // After a failed read the buffer still holds the block before, and that is parsed again.
    if (result == ERROR_SUCCESS)
        s.perfDataLength = std::min<std::size_t>(size, s.perfBuffer.size());
}

void takeNtSample()
{
    auto& s = g_state;
    readPerformanceData();
    const Block block(s.perfBuffer.data(), s.perfDataLength);

    // The "Processor" object: at most NumObjectTypes objects, each TotalByteLength after the one before.
    std::uint64_t object = 0;
    bool objectFound = false;
    DWORD headerLength = 0, numObjects = 0;
    if (block.u32(at::blockHeaderLength, headerLength) && block.u32(at::blockNumObjectTypes, numObjects) &&
        block.fits(at::blockSystemTime, sizeof(SYSTEMTIME))) {
        std::uint64_t candidate = headerLength;
        for (DWORD n = 0; n < numObjects && block.fits(candidate, at::objFixedPart); ++n) {
            DWORD titleIndex = 0, totalLength = 0;
            block.u32(candidate + at::objNameTitleIndex, titleIndex);
            block.u32(candidate + at::objTotalByteLength, totalLength);
            if (titleIndex == kProcessorObject) {
                object = candidate;
                objectFound = true;
                break;
            }
            if (totalLength == 0)
                break;  // the next object would be this one again
            candidate += totalLength;
        }
    }
    if (!objectFound)
        throw Exception("Unable to locate the \"Processor\" performance object");

    DWORD definitionLength = 0, objectHeaderLength = 0, numCounters = 0, numInstancesField = 0;
    block.u32(object + at::objDefinitionLength, definitionLength);
    block.u32(object + at::objHeaderLength, objectHeaderLength);
    block.u32(object + at::objNumCounters, numCounters);
    block.u32(object + at::objNumInstances, numInstancesField);
    const std::int32_t numInstances = static_cast<std::int32_t>(numInstancesField);

    // The processor count is settled by the first block that has the object, and kept.
    if (s.processorCount < 0) {
        s.processorCount = std::min(numInstances, kMaxProcessors);
        const std::size_t n = static_cast<std::size_t>(std::max(0, s.processorCount));
        s.currentCounters.assign(n, 0);
        s.previousCounters.assign(n, 0);
        s.inLatest.assign(n, true);
        s.inPrevious.assign(n, true);
    }

    // The processor-time counter: at most NumCounters definitions, each ByteLength after the one before.
    DWORD counterOffset = 0;
    bool counterFound = false;
    std::uint64_t definition = object + objectHeaderLength;
    for (DWORD n = 0; n < numCounters; ++n) {
        DWORD byteLength = 0, titleIndex = 0, offset = 0;
        if (!block.u32(definition + at::defByteLength, byteLength) ||
            !block.u32(definition + at::defNameTitleIndex, titleIndex) ||
            !block.u32(definition + at::defCounterOffset, offset))
            break;
        if (titleIndex == kProcessorTimeCounter) {
            counterOffset = offset;
            counterFound = true;
            break;
        }
        if (byteLength == 0)
            break;
        definition += byteLength;
    }
    if (!counterFound)
        throw Exception("Unable to locate the \"% of CPU usage\" performance counter");

    // The instances this block carries, up to the processor count; the walk ends early where a record
    // would lie outside the block.
    const std::int32_t carried = std::clamp(numInstances, 0, std::max(0, s.processorCount));
    std::vector<std::int64_t> values;
    values.reserve(static_cast<std::size_t>(carried));
    std::uint64_t instance = object + definitionLength;
    for (std::int32_t i = 0; i < carried; ++i) {
        DWORD instanceLength = 0, blockLength = 0;
        std::int64_t value = 0;
        if (!block.u32(instance + at::instByteLength, instanceLength))
            break;
        const std::uint64_t counterBlock = instance + instanceLength;
        if (!block.u32(counterBlock + at::counterBlockByteLength, blockLength) ||
            !block.i64(counterBlock + counterOffset, value))
            break;
        values.push_back(value);
        instance = counterBlock + blockLength;
    }
    for (std::size_t i = 0; i < s.currentCounters.size(); ++i) {
        s.previousCounters[i] = s.currentCounters[i];
        s.inPrevious[i] = s.inLatest[i];
        s.inLatest[i] = i < values.size();
        if (s.inLatest[i])
            s.currentCounters[i] = values[i];
    }

    // The time base is the block's own wall-clock stamp, to the millisecond.
    SYSTEMTIME stamp{};
    WORD* fields[] = {&stamp.wYear, &stamp.wMonth, &stamp.wDayOfWeek, &stamp.wDay,
                      &stamp.wHour, &stamp.wMinute, &stamp.wSecond, &stamp.wMilliseconds};
    for (std::size_t i = 0; i < 8; ++i)
        block.u16(at::blockSystemTime + 2 * i, *fields[i]);
    FILETIME fileTime{};
    s.previousTime = s.currentTime;
    s.currentTime = SystemTimeToFileTime(&stamp, &fileTime)
                        ? static_cast<std::int64_t>(std::uint64_t(fileTime.dwHighDateTime) << 32 |
                                                    fileTime.dwLowDateTime)
                        : 0;
}

void take9xSample()
{
    auto& s = g_state;
    if (!s.statisticsStarted) {
        HKEY start = nullptr;
        if (RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StartStat", 0, KEY_ALL_ACCESS, &start) != ERROR_SUCCESS)
            throw Exception("Unable to start performance monitoring");
        readUsage(start, s.lastUsage);  // reading it starts the statistic
        RegCloseKey(start);
        if (RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_READ, &s.statDataKey) != ERROR_SUCCESS) {
            s.statDataKey = nullptr;
            throw Exception("Unable to read performance data");
        }
        s.statisticsStarted = true;
    }
    readUsage(s.statDataKey, s.lastUsage);  // a failed read keeps the value before
}

// The difference a - b of two signed 64-bit figures, wrapping instead of overflowing.
std::int64_t difference(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

}  // namespace

void CpuLoadSamplerStart()
{
    // A second start (tests run one per case) drops everything the first one held.
    if (g_state.statDataKey)
        RegCloseKey(g_state.statDataKey);
    g_state = SamplerState{};
    g_state.perfBuffer.assign(kInitialBufferSize, 0);

    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        throw Exception("Can't get the Windows version");
    g_state.isNtFamily = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    g_state.moduleStarted = true;
}

void CpuLoadSamplerEnd()
{
    StopCpuStatistics();
    g_state = SamplerState{};
}

void TakeCpuSample()
{
    ensureStarted();
    if (g_state.isNtFamily)
        takeNtSample();
    else
        take9xSample();
}

double ProcessorLoad(int index)
{
    ensureStarted();
    auto& s = g_state;
    if (!s.isNtFamily) {
        if (index != 0)
            throw Exception("CPU index out of bounds");
        if (!s.statisticsStarted)
            TakeCpuSample();
        return s.lastUsage / 100.0;
    }

    if (s.processorCount < 0)
        TakeCpuSample();
    if (index < 0 || index >= s.processorCount)
        throw Exception("CPU index out of bounds");
    const auto i = static_cast<std::size_t>(index);
    if (!s.inLatest[i] || !s.inPrevious[i])
        throw Exception("CPU index out of bounds");
    if (s.currentTime == s.previousTime)
        return 0.0;
    const double idle = static_cast<double>(difference(s.currentCounters[i], s.previousCounters[i]));
    const double elapsed = static_cast<double>(difference(s.currentTime, s.previousTime));
    return 1.0 - idle / elapsed;
}

void StopCpuStatistics()
{
    auto& s = g_state;
    if (s.isNtFamily || !s.statisticsStarted)
        return;
    s.statisticsStarted = false;
    RegCloseKey(s.statDataKey);
    s.statDataKey = nullptr;
    HKEY stop = nullptr;
    if (RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StopStat", 0, KEY_ALL_ACCESS, &stop) != ERROR_SUCCESS)
        return;
    readUsage(stop, s.lastUsage);  // reading it stops the statistic
    RegCloseKey(stop);
}
