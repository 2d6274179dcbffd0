#include "host/PerformanceData.h"

#include "host/PerformanceBlock.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>

namespace platform::host {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;            // 100 ns units
constexpr std::uint64_t kEpochDelta1601 = 11644473600ull;      // seconds from 1601 to 1970

struct CpuIdle {
    std::string name;       // instance name: "_Total" for the machine, else the processor's number
    std::uint64_t ticks;    // idle + iowait, in USER_HZ clock ticks
};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The "cpu" lines at the top of `stat`: the aggregate line, then one per online processor. Empty when
// the aggregate line is missing or has fewer than the four fields up to idle.
std::vector<CpuIdle> parseStat(std::string_view text)
{
    std::vector<CpuIdle> out;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!startsWith(line, "cpu"))
            break;
        const std::size_t nameEnd = line.find_first_of(" \t");
        const std::string_view label = line.substr(0, nameEnd);
        const std::string_view number = label.substr(3);
        const bool aggregate = number.empty();
        if (aggregate != out.empty())
            return {};  // the aggregate line must come first, and only once
        if (!aggregate && !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(c); }))
            return {};
        std::uint64_t fields[5] = {};
        int count = 0;
        std::string_view rest = nameEnd == std::string_view::npos ? std::string_view() : line.substr(nameEnd);
        while (count < 5) {
            const std::size_t start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos)
                break;
            rest = rest.substr(start);
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), fields[count]);
            if (ec != std::errc())
                break;
            rest = rest.substr(static_cast<std::size_t>(end - rest.data()));
            ++count;
        }
        if (count < 4)
            return {};
        // Kernels before 2.6 have no iowait field; it is 0 then.
        out.push_back({aggregate ? std::string("_Total") : std::string(number), fields[3] + fields[4]});
    }
    return out;
}

// True when a line after the processor lines has begun, so that the last of them is whole.
bool holdsAllCpuLines(std::string_view text)
{
    std::size_t eol = text.find('\n');
    while (eol != std::string_view::npos) {
        const std::string_view next = text.substr(eol + 1, 3);
        if (next.size() == 3 ? next != "cpu" : !next.empty() && !startsWith("cpu", next))
            return true;
        eol = text.find('\n', eol + 1);
    }
    return false;
}

// Clock ticks to 100 ns units, divided by `share` processors, without overflow.
std::uint64_t toHundredNs(std::uint64_t ticks, std::uint64_t hz, std::uint64_t share)
{
    const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks) * kTicksPerSecond;
    return static_cast<std::uint64_t>(scaled / (static_cast<unsigned __int128>(hz) * share));
}

std::string hostName()
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0])
        return "LOCALHOST";
    std::string name = buf;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Builds the whole block: header with the system name, then (when asked for) the processor object.
std::vector<BYTE> buildBlock(const std::vector<CpuIdle>& cpus, bool withObject)
{
    timespec wall{}, mono{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    tm utc{};
    gmtime_r(&wall.tv_sec, &utc);
    BlockTime time;
    time.year = static_cast<WORD>(utc.tm_year + 1900);
    time.month = static_cast<WORD>(utc.tm_mon + 1);
    time.dayOfWeek = static_cast<WORD>(utc.tm_wday);
    time.day = static_cast<WORD>(utc.tm_mday);
    time.hour = static_cast<WORD>(utc.tm_hour);
    time.minute = static_cast<WORD>(utc.tm_min);
    time.second = static_cast<WORD>(std::min(utc.tm_sec, 59));  // a leap second is held at :59
    time.milliseconds = static_cast<WORD>(wall.tv_nsec / 1000000);
    // PerfTime counts nanoseconds.
    time.perfTime =
        static_cast<std::uint64_t>(mono.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(mono.tv_nsec);
    time.perfFreq = 1000000000ull;
    time.perfTime100nSec = (static_cast<std::uint64_t>(wall.tv_sec) + kEpochDelta1601) * kTicksPerSecond +
                           static_cast<std::uint64_t>(wall.tv_nsec) / 100;

    const std::uint64_t hz = static_cast<std::uint64_t>(std::max(1L, sysconf(_SC_CLK_TCK)));
    const std::uint64_t processors = std::max<std::size_t>(1, cpus.size() - 1);
    std::vector<ProcessorInstance> instances;
    instances.reserve(cpus.size());
    for (std::size_t i = 0; i < cpus.size(); ++i)
        instances.push_back({cpus[i].name, toHundredNs(cpus[i].ticks, hz, i == 0 ? processors : 1)});
    return buildProcessorBlock(hostName(), time, instances, withObject);
}

}  // namespace

HostPerformanceData::HostPerformanceData(std::filesystem::path procDir) : m_file(std::move(procDir), "stat") {}

LONG HostPerformanceData::openKey(std::string_view path)
{
    return path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

bool HostPerformanceData::readStat()
{
    if (m_text.empty())
        m_text.resize(16384);
    // The processor lines must come from one read, one snapshot: when they do not fit, read again
    // into a larger buffer, from the start.
    for (;;) {
        const ssize_t got = m_file.readFromStart(m_text.data(), m_text.size());
        if (got < 0) {
            m_file.reportOnce();
            return false;
        }
        m_textLength = static_cast<std::size_t>(got);
        if (m_textLength < m_text.size() || holdsAllCpuLines(std::string_view(m_text.data(), m_textLength)))
            return true;
        m_text.resize(m_text.size() * 2);
    }
}

LONG HostPerformanceData::queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                                     DWORD* cbData)
{
    if (!keyPath.empty())
        return ERROR_FILE_NOT_FOUND;
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;

    std::lock_guard guard(m_lock);
    if (!readStat())
        return ERROR_CANTREAD;
    const std::vector<CpuIdle> cpus = parseStat(std::string_view(m_text.data(), m_textLength));
    if (cpus.empty()) {
        m_file.reportOnce("no readable \"cpu\" line");
        return ERROR_CANTREAD;
    }
    return copyBlock(buildBlock(cpus, wantsProcessorObject(name)), type, data, cbData);
}

}  // namespace platform::host
