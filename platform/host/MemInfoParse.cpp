// The figures of a meminfo text ("Name:   12345 kB" lines), apart from reading the file, so that a
// host without the kernel's files (Windows, given a test's meminfo) parses it the same way.
#include "host/Memory.h"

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

}  // namespace platform::host
