/*
 * Asks Windows for figures about memory, version, processors, clocks and the computer's name, and
 * hands them on in standard types. The functions returning bool with output parameters write those
 * only after the API call has succeeded. A block from commitMemory stays committed until
 * releaseMemory gets its address.
 */
#include <windows.h>

#include "bridge/System.h"

namespace platform::bridge {

namespace {

// The high half is widened before the shift, since a 32-bit value cannot be shifted by 32. High 1
// and low 5 give 4294967301.
std::uint64_t join(const FILETIME& t)
{
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

bool memoryStatus(MemoryStatus& status)
{
    MEMORYSTATUSEX m{};
    // The call fails unless the structure's length is filled in first.
    m.dwLength = sizeof m;
    if (!GlobalMemoryStatusEx(&m))
        return false;
    status.totalPhys = m.ullTotalPhys;
    status.availPhys = m.ullAvailPhys;
    status.totalPageFile = m.ullTotalPageFile;
    status.availPageFile = m.ullAvailPageFile;
    return true;
}

void* commitMemory(std::uint64_t size)
{
    return VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// MEM_RELEASE demands size 0 and the very address commitMemory returned; the whole block goes at
// once.
bool releaseMemory(void* block) { return VirtualFree(block, 0, MEM_RELEASE) != 0; }

std::uint32_t tickCount() { return GetTickCount(); }

bool version(Version& out)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return false;
    out.major = info.dwMajorVersion;
    out.minor = info.dwMinorVersion;
    out.build = info.dwBuildNumber;
    out.platformId = info.dwPlatformId;
    out.servicePack = info.szCSDVersion;
    return true;
}

bool kernelExports(const char* name)
{
    // kernel32 is loaded in every Win32 process, and this call takes no reference, so nothing is
    // to be freed.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel && GetProcAddress(kernel, name) != nullptr;
}

bool systemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user)
{
    FILETIME i{}, k{}, u{};
    if (!GetSystemTimes(&i, &k, &u))
        return false;
    idle = join(i);
    kernel = join(k);
    user = join(u);
    return true;
}

std::uint32_t processorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

std::uint64_t systemTimeAsFileTime()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return join(now);
}

// A difference of two counts divided by performanceFrequency gives seconds: 30000000 at 10000000
// per second is 3.
std::uint64_t performanceCounter()
{
    LARGE_INTEGER v{};
    QueryPerformanceCounter(&v);
    return static_cast<std::uint64_t>(v.QuadPart);
}

std::uint64_t performanceFrequency()
{
    LARGE_INTEGER v{};
    QueryPerformanceFrequency(&v);
    return static_cast<std::uint64_t>(v.QuadPart);
}

std::string computerName()
{
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buffer;
    // On success `size` is the length without the terminating null.
    return GetComputerNameA(buffer, &size) ? std::string(buffer, size) : std::string();
}

}  // namespace platform::bridge
