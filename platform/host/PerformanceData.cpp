#include "host/PerformanceData.h"

#include <strings.h>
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

// Record sizes of the 32-bit layout.
constexpr DWORD kDataBlockSize = 88;      // PERF_DATA_BLOCK
constexpr DWORD kObjectTypeSize = 64;     // PERF_OBJECT_TYPE
constexpr DWORD kCounterDefSize = 40;     // PERF_COUNTER_DEFINITION
constexpr DWORD kInstanceDefSize = 24;    // PERF_INSTANCE_DEFINITION, before its name
constexpr DWORD kCounterBlockSize = 16;   // PERF_COUNTER_BLOCK: ByteLength, padding, the 8-byte value
constexpr DWORD kValueOffset = 8;         // the value's place in the counter block

constexpr DWORD kProcessorObject = 238;   // "Processor"
constexpr DWORD kProcessorHelp = 239;
constexpr DWORD kProcessorTime = 6;       // "% Processor Time"
constexpr DWORD kProcessorTimeHelp = 7;
constexpr DWORD kDetailNovice = 100;
constexpr LONG kNoUniqueId = -1;

// The counter type, composed from its parts: a 64-bit rate counter over a 100 ns timer, shown as an
// inverted percentage (what is counted is the idle time).
constexpr DWORD kSizeLarge = 0x00000100;
constexpr DWORD kTypeCounter = 0x00000400;
constexpr DWORD kCounterRate = 0x00010000;
constexpr DWORD kTimer100Ns = 0x00100000;
constexpr DWORD kDeltaCounter = 0x00400000;
constexpr DWORD kInverseCounter = 0x01000000;
constexpr DWORD kDisplayPercent = 0x20000000;
constexpr DWORD k100NsecTimerInv =
    kSizeLarge | kTypeCounter | kCounterRate | kTimer100Ns | kDeltaCounter | kInverseCounter | kDisplayPercent;

constexpr std::uint64_t kTicksPerSecond = 10000000;            // 100 ns units
constexpr std::uint64_t kEpochDelta1601 = 11644473600ull;      // seconds from 1601 to 1970

DWORD align8(DWORD v) { return (v + 7) & ~DWORD(7); }

void put16(std::vector<BYTE>& b, std::size_t at, WORD v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}
void put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void put64(std::vector<BYTE>& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
// ASCII text as NUL-terminated UTF-16LE; returns the bytes written.
DWORD putName(std::vector<BYTE>& b, std::size_t at, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(b, at + 2 * i, static_cast<unsigned char>(name[i]));
    put16(b, at + 2 * name.size(), 0);
    return static_cast<DWORD>(2 * (name.size() + 1));
}
DWORD nameBytes(std::string_view name) { return static_cast<DWORD>(2 * (name.size() + 1)); }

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

// True when the value name asks for the processor object: a list of object indices with 238 in it,
// or "Global" (every object).
bool wantsProcessorObject(std::string_view name)
{
    while (!name.empty()) {
        const std::size_t start = name.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        name = name.substr(start);
        const std::size_t end = name.find(' ');
        const std::string_view token = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end);
        if (token == "238")
            return true;
        if (token.size() == 6 && strncasecmp(token.data(), "Global", 6) == 0)
            return true;
    }
    return false;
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
    const std::uint64_t perfTime =
        static_cast<std::uint64_t>(mono.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(mono.tv_nsec);
    const std::uint64_t fileTime = (static_cast<std::uint64_t>(wall.tv_sec) + kEpochDelta1601) * kTicksPerSecond +
                                   static_cast<std::uint64_t>(wall.tv_nsec) / 100;

    const std::string system = hostName();
    const DWORD headerLength = align8(kDataBlockSize + nameBytes(system));
    const DWORD definitionLength = kObjectTypeSize + kCounterDefSize;
    DWORD objectLength = definitionLength;
    for (const auto& cpu : cpus)
        objectLength += align8(kInstanceDefSize + nameBytes(cpu.name)) + kCounterBlockSize;
    const DWORD total = headerLength + (withObject ? objectLength : 0);

    std::vector<BYTE> b(total, 0);
    // PERF_DATA_BLOCK
    putName(b, 0, "PERF");  // the signature: four UTF-16 characters; the terminator is overwritten next
    put32(b, 8, 1);         // LittleEndian
    put32(b, 12, 1);        // Version
    put32(b, 16, 1);        // Revision
    put32(b, 20, total);    // TotalByteLength
    put32(b, 24, headerLength);
    put32(b, 28, withObject ? 1 : 0);  // NumObjectTypes
    put32(b, 32, kProcessorObject);    // DefaultObject
    put16(b, 36, static_cast<WORD>(utc.tm_year + 1900));
    put16(b, 38, static_cast<WORD>(utc.tm_mon + 1));
    put16(b, 40, static_cast<WORD>(utc.tm_wday));
    put16(b, 42, static_cast<WORD>(utc.tm_mday));
    put16(b, 44, static_cast<WORD>(utc.tm_hour));
    put16(b, 46, static_cast<WORD>(utc.tm_min));
    put16(b, 48, static_cast<WORD>(std::min(utc.tm_sec, 59)));  // a leap second is held at :59
    put16(b, 50, static_cast<WORD>(wall.tv_nsec / 1000000));
    // 52..55: padding before the 8-byte fields
    put64(b, 56, perfTime);            // PerfTime
    put64(b, 64, 1000000000ull);       // PerfFreq: PerfTime counts nanoseconds
    put64(b, 72, fileTime);            // PerfTime100nSec
    put32(b, 80, nameBytes(system));   // SystemNameLength
    put32(b, 84, kDataBlockSize);      // SystemNameOffset
    putName(b, kDataBlockSize, system);
    if (!withObject)
        return b;

    // PERF_OBJECT_TYPE
    const std::size_t obj = headerLength;
    put32(b, obj + 0, objectLength);       // TotalByteLength
    put32(b, obj + 4, definitionLength);   // DefinitionLength
    put32(b, obj + 8, kObjectTypeSize);    // HeaderLength
    put32(b, obj + 12, kProcessorObject);  // ObjectNameTitleIndex
    // obj + 16: ObjectNameTitle, a pointer, null in the data
    put32(b, obj + 20, kProcessorHelp);    // ObjectHelpTitleIndex
    // obj + 24: ObjectHelpTitle, null
    put32(b, obj + 28, kDetailNovice);     // DetailLevel
    put32(b, obj + 32, 1);                 // NumCounters
    put32(b, obj + 36, 0);                 // DefaultCounter
    put32(b, obj + 40, static_cast<std::uint32_t>(cpus.size()));  // NumInstances
    put32(b, obj + 44, 0);                 // CodePage: names are UTF-16
    put64(b, obj + 48, perfTime);
    put64(b, obj + 56, 1000000000ull);

    // PERF_COUNTER_DEFINITION
    const std::size_t def = obj + kObjectTypeSize;
    put32(b, def + 0, kCounterDefSize);    // ByteLength
    put32(b, def + 4, kProcessorTime);     // CounterNameTitleIndex
    put32(b, def + 12, kProcessorTimeHelp);
    put32(b, def + 20, 0);                 // DefaultScale
    put32(b, def + 24, kDetailNovice);
    put32(b, def + 28, k100NsecTimerInv);  // CounterType
    put32(b, def + 32, 8);                 // CounterSize
    put32(b, def + 36, kValueOffset);      // CounterOffset

    // The instances, each a PERF_INSTANCE_DEFINITION with its name, then its PERF_COUNTER_BLOCK.
    const std::uint64_t hz = static_cast<std::uint64_t>(std::max(1L, sysconf(_SC_CLK_TCK)));
    const std::uint64_t processors = std::max<std::size_t>(1, cpus.size() - 1);
    std::size_t at = obj + definitionLength;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        const DWORD instanceLength = align8(kInstanceDefSize + nameBytes(cpus[i].name));
        put32(b, at + 0, instanceLength);  // ByteLength, the name included
        put32(b, at + 4, 0);               // ParentObjectTitleIndex
        put32(b, at + 8, 0);               // ParentObjectInstance
        put32(b, at + 12, static_cast<std::uint32_t>(kNoUniqueId));
        put32(b, at + 16, kInstanceDefSize);  // NameOffset
        put32(b, at + 20, nameBytes(cpus[i].name));  // NameLength, the terminator included
        putName(b, at + kInstanceDefSize, cpus[i].name);
        at += instanceLength;
        put32(b, at, kCounterBlockSize);   // PERF_COUNTER_BLOCK.ByteLength
        const std::uint64_t share = i == 0 ? processors : 1;
        put64(b, at + kValueOffset, toHundredNs(cpus[i].ticks, hz, share));
        at += kCounterBlockSize;
    }
    return b;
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
    const std::vector<BYTE> block = buildBlock(cpus, wantsProcessorObject(name));

    if (type)
        *type = REG_BINARY;
    const DWORD needed = static_cast<DWORD>(block.size());
    if (!data) {
        if (cbData)
            *cbData = needed;
        return ERROR_SUCCESS;
    }
    if (*cbData < needed) {
        *cbData = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, block.data(), block.size());
    *cbData = needed;
    return ERROR_SUCCESS;
}

}  // namespace platform::host
