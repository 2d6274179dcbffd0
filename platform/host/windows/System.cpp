#include "host/windows/System.h"

#include "bridge/System.h"

#include <algorithm>
#include <cstring>

namespace platform::host {

bool WindowsMemoryInfo::query(MemoryFigures& figures)
{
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
    std::memcpy(info.szCSDVersion, v.servicePack.data(), std::min(v.servicePack.size(), sizeof info.szCSDVersion - 1));
}

bool WindowsVersion::hasExport(const char* name) { return bridge::kernelExports(name); }

}  // namespace platform::host
