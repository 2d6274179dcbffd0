/*
 * Fills in the figures for memory, tick count and version from the running system. Memory can come
 * from a meminfo file instead, chosen at construction by a non-empty path, and fixedFigures
 * supplies such a path from the environment. No figures are kept between calls, so each query
 * reads its source anew.
 */
#include "host/windows/System.h"

#include "bridge/System.h"
#include "host/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::host {

WindowsMemoryInfo::WindowsMemoryInfo(std::filesystem::path meminfo) : m_meminfo(std::move(meminfo)) {}

std::filesystem::path WindowsMemoryInfo::fixedFigures()
{
    const char* dir = std::getenv("PELMORA_PROC");
    // A variable that is set but empty counts as unset.
    return dir && *dir ? std::filesystem::path(dir) / "meminfo" : std::filesystem::path();
}

bool WindowsMemoryInfo::query(MemoryFigures& figures)
{
    if (!m_meminfo.empty()) {
        std::ifstream in(m_meminfo, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Parsed into a local, so `figures` is left alone when the file cannot be opened or
        // parsed.
        MemoryFigures read;
        if (!in.is_open() || !HostMemoryInfo::parse(text.data(), text.size(), read))
            return false;
        // With 8 GB of memory and 2 GB of swap, the total becomes 10 GB.
        read.totalPageFile += read.totalPhys;   // swap, and the memory with it
        read.availPageFile += read.memAvailable;
        figures = read;
        return true;
    }
    bridge::MemoryStatus status;
    if (!bridge::memoryStatus(status))
        return false;
    figures.totalPhys = status.totalPhys;
    figures.availPhys = status.availPhys;
    figures.memAvailable = status.availPhys;
    figures.totalPageFile = status.totalPageFile;
    figures.availPageFile = status.availPageFile;
    return true;
}

DWORD WindowsClock::tickCount() { return bridge::tickCount(); }

void WindowsVersion::version(OSVERSIONINFOA& info)
{
    bridge::Version v;
    if (!bridge::version(v))
        v = {5, 1, 2600, VER_PLATFORM_WIN32_NT, {}};  // never seen: the oldest system the port runs on
    info.dwMajorVersion = v.major;
    info.dwMinorVersion = v.minor;
    info.dwBuildNumber = v.build;
    info.dwPlatformId = v.platformId;
    std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
    // At most size - 1 bytes are copied over the zeroed field, so a long service pack text is cut
    // and still ends in a zero.
    std::memcpy(info.szCSDVersion, v.servicePack.data(), std::min(v.servicePack.size(), sizeof info.szCSDVersion - 1));
}

bool WindowsVersion::hasExport(const char* name) { return bridge::kernelExports(name); }

}  // namespace platform::host
