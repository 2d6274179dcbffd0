/*
 * Fills in a fixed version, 5.1 build 2600 on NT, leaving the structure's size field untouched.
 */
#include "host/Version.h"

#include <cstring>

namespace platform::host {

void HostVersion::version(OSVERSIONINFOA& info)
{
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    info.dwBuildNumber = 2600;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
}

}  // namespace platform::host
