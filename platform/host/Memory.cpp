// meminfo: "Name:   12345 kB" lines, read with one pread from offset 0 per query.
#include "host/Memory.h"

#include <cstdlib>
#include <cstring>

namespace platform::host {

namespace {

// The fields we take, in the order the kernel writes them (the scan stops once all are seen).
enum Field { Total, Free, Available, SwapTotal, SwapFree, FieldCount };
constexpr std::string_view kNames[FieldCount] = {"MemTotal", "MemFree", "MemAvailable", "SwapTotal", "SwapFree"};

// The byte count of " 12345 kB" (blanks, decimal digits, an optional unit); false when damaged.
bool parseKilobytes(const char* p, const char* end, std::uint64_t& bytes)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return false;
    std::uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (value > (UINT64_MAX >> 10) / 10)
            return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // Lines carry "kB"; the few without a unit (HugePages_Total) are not among ours.
    if (end - p >= 2 && p[0] == 'k' && p[1] == 'B')
        value <<= 10;
    else if (p != end)
        return false;
    bytes = value;
    return true;
}

}  // namespace

HostMemoryInfo::HostMemoryInfo(std::filesystem::path procDir) : m_file(std::move(procDir), "meminfo") {}

std::filesystem::path HostMemoryInfo::procDir()
{
    const char* dir = std::getenv("PELMORA_PROC");
    return (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path("/proc");
}

bool HostMemoryInfo::parse(const char* text, std::size_t size, MemoryFigures& figures)
{
    std::uint64_t values[FieldCount] = {};
    bool seen[FieldCount] = {};
    int found = 0;
    const char* p = text;
    const char* const end = text + size;
    while (p < end && found < FieldCount) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(lineEnd - p)));
        if (colon) {
            const std::string_view name(p, static_cast<std::size_t>(colon - p));
            for (int f = 0; f < FieldCount; ++f) {
                if (seen[f] || name != kNames[f])
                    continue;
                if (!parseKilobytes(colon + 1, lineEnd, values[f])) {
                    // A damaged line of ours makes the whole file suspect.
                    return false;
                }
                seen[f] = true;
                ++found;
                break;
            }
        }
        p = nl ? nl + 1 : end;
    }
    if (!seen[Total])
        return false;
    figures.totalPhys = values[Total];
    figures.availPhys = values[Free];
    figures.memAvailable = seen[Available] ? values[Available] : values[Free];
    figures.totalPageFile = values[SwapTotal];
    figures.availPageFile = values[SwapFree];
    return true;
}

bool HostMemoryInfo::query(MemoryFigures& figures)
{
    // meminfo is about 1.5 kB; one pread from offset 0 takes it whole (a short read is the end: a
    // second read of a proc file would have the kernel write it all again). Our lines come first, so a
    // larger file (a test's) is read only as far as the buffer goes, up to its last whole line.
    char buffer[8192];
    const ssize_t n = m_file.readFromStart(buffer, sizeof buffer);
    if (n < 0) {
        m_file.reportOnce();
        return false;
    }
    std::size_t size = static_cast<std::size_t>(n);
    if (size == sizeof buffer) {
        while (size > 0 && buffer[size - 1] != '\n')
            --size;
    }
    if (!parse(buffer, size, figures)) {
        m_file.reportOnce("no readable MemTotal line");
        return false;
    }
    return true;
}

}  // namespace platform::host
