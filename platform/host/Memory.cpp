// meminfo: "Name:   12345 kB" lines, read with one pread from offset 0 per query.
#include "host/Memory.h"

#include <cstdlib>

namespace platform::host {

HostMemoryInfo::HostMemoryInfo(std::filesystem::path procDir) : m_file(std::move(procDir), "meminfo") {}

std::filesystem::path HostMemoryInfo::procDir()
{
    const char* dir = std::getenv("PELMORA_PROC");
    return (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path("/proc");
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
