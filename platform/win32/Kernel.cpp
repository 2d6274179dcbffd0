// kernel32: memory status, tick count, version and the current and Windows directories. Virtual
// memory lives in VirtualMemory.cpp.
#include "win32/Kernel.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/System.h"
#include "win32/Trace.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// The user part of a process's address space as Windows reports it: 2 GB less the 64 kB guard areas
// at either end. A program here runs in a far larger space, so all of it counts as free.
constexpr std::uint64_t kUserSpace = 0x7FFE0000;

// Clamps where a plain cast would drop the high bits: 6 GB, 0x180000000, would otherwise come out
// as 0x80000000, or 2 GB.
DWORD saturate(std::uint64_t v)
{
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

// Physical memory in use, as a whole percentage rounded down: 8000 total with 2999 available gives
// 500100 / 8000 = 62. The first test keeps out a division by zero and an unsigned difference that
// would wrap when more is available than the total.
DWORD memoryLoad(const platform::MemoryFigures& f)
{
    if (f.totalPhys == 0 || f.availPhys >= f.totalPhys)
        return 0;
    return static_cast<DWORD>((f.totalPhys - f.availPhys) * 100 / f.totalPhys);
}

// False both when the machine has no memory service and when the service cannot answer; the two
// callers treat these alike.
bool queryFigures(platform::MemoryFigures& figures)
{
    platform::MemoryInfo* memory = platform::machine().memory;
    return memory && memory->query(figures);
}

// Copies `text` for the Get...DirectoryA functions: its length when it fits with its NUL, else the
// size needed including the NUL, leaving the buffer alone.
DWORD copyDirectory(const std::string& text, LPSTR buffer, DWORD size)
{
    // "C:\WINDOWS" has 10 characters, so a size of 11 is enough and returns 10, while a size of 10
    // returns 11 and writes nothing. A caller can therefore tell success by a result below the
    // size it passed. A null buffer takes the same path and serves to ask for the size.
    if (!buffer || size < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// The host's current directory, translated to Windows form by the current prefix. It is read
// afresh on every call, so a change of directory shows at once.
std::optional<std::string> currentDirectory()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means only that the buffer is too short, so it is doubled and the call repeated:
        // 4096, 8192 and so on. Another error, such as a directory that has been deleted, would
        // not go away with more room and ends the loop.
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return platform::currentPrefix().toWindowsPath(buf.data());
}

}  // namespace

// dwLength is written here and not checked, so the caller need not set it first, unlike
// GlobalMemoryStatusEx. A NULL record is traced and otherwise ignored.
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
    if (!lpBuffer) {
        if (platform::trace::enabled())
            platform::trace::line("GlobalMemoryStatus(NULL)");
        return;
    }
    // Windows' call cannot fail; with no figures to be had the record reads as an empty machine.
    platform::MemoryFigures f;
    // Cleared again so that nothing a failed query may have written reaches the record; the zero
    // total then also makes memoryLoad return 0.
    if (!queryFigures(f))
        f = {};
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = memoryLoad(f);
    lpBuffer->dwTotalPhys = saturate(f.totalPhys);
    lpBuffer->dwAvailPhys = saturate(f.availPhys);
    lpBuffer->dwTotalPageFile = saturate(f.totalPageFile);
    lpBuffer->dwAvailPageFile = saturate(f.availPageFile);
    // The constant is below 4 GB, so a plain cast loses nothing and saturate is not needed.
    lpBuffer->dwTotalVirtual = static_cast<DWORD>(kUserSpace);
    lpBuffer->dwAvailVirtual = static_cast<DWORD>(kUserSpace);
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        const MEMORYSTATUS& m = *lpBuffer;
        line("GlobalMemoryStatus({dwLength=" + dec(m.dwLength) + ", dwMemoryLoad=" + dec(m.dwMemoryLoad) +
             ", dwTotalPhys=" + dec(m.dwTotalPhys) + ", dwAvailPhys=" + dec(m.dwAvailPhys) +
             ", dwTotalPageFile=" + dec(m.dwTotalPageFile) + ", dwAvailPageFile=" + dec(m.dwAvailPageFile) +
             ", dwTotalVirtual=" + dec(m.dwTotalVirtual) + ", dwAvailVirtual=" + dec(m.dwAvailVirtual) + "})");
    }
}

// Here dwLength is input: the caller must set it before the call. When the call is refused the
// record is left as it was.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    BOOL result = FALSE;
    platform::MemoryFigures f;
    // The order matters: the pointer is tested before dwLength is read through it, and the figures
    // are queried only once the record is known to be usable.
    if (lpBuffer && lpBuffer->dwLength == sizeof(MEMORYSTATUSEX) && queryFigures(f)) {
        lpBuffer->dwMemoryLoad = memoryLoad(f);
        lpBuffer->ullTotalPhys = f.totalPhys;
        lpBuffer->ullAvailPhys = f.availPhys;
        lpBuffer->ullTotalPageFile = f.totalPageFile;
        lpBuffer->ullAvailPageFile = f.availPageFile;
        lpBuffer->ullTotalVirtual = kUserSpace;
        lpBuffer->ullAvailVirtual = kUserSpace;
        lpBuffer->ullAvailExtendedVirtual = 0;
        result = TRUE;
    }
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        // After a failure only the address is traced, since the pointer may be NULL and the fields
        // may never have been filled.
        if (!result) {
            line("GlobalMemoryStatusEx(" + ptr(lpBuffer) + ") = 0");
        } else {
            const MEMORYSTATUSEX& m = *lpBuffer;
            line("GlobalMemoryStatusEx({dwLength=" + dec(m.dwLength) + ", dwMemoryLoad=" + dec(m.dwMemoryLoad) +
                 ", ullTotalPhys=" + dec(static_cast<std::int64_t>(m.ullTotalPhys)) +
                 ", ullAvailPhys=" + dec(static_cast<std::int64_t>(m.ullAvailPhys)) +
                 ", ullTotalPageFile=" + dec(static_cast<std::int64_t>(m.ullTotalPageFile)) +
                 ", ullAvailPageFile=" + dec(static_cast<std::int64_t>(m.ullAvailPageFile)) +
                 ", ullTotalVirtual=" + dec(static_cast<std::int64_t>(m.ullTotalVirtual)) +
                 ", ullAvailVirtual=" + dec(static_cast<std::int64_t>(m.ullAvailVirtual)) + "}) = 1");
        }
    }
    return result;
}

DWORD GetTickCount()
{
    platform::Clock* clock = platform::machine().clock;
    // Without a clock service the count stays at 0. The value is read once, so the trace shows
    // exactly what the caller gets.
    const DWORD result = clock ? clock->tickCount() : 0;
    if (platform::trace::enabled())
        platform::trace::line("GetTickCount() = " + platform::trace::dec(result));
    return result;
}

// The size field has to be set before the call; any other size, a NULL pointer or a machine
// without a version service gives FALSE and leaves the record untouched.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    BOOL result = FALSE;
    platform::SystemVersion* version = platform::machine().version;
    if (lpVersionInformation && lpVersionInformation->dwOSVersionInfoSize == sizeof(OSVERSIONINFOA) && version) {
        version->version(*lpVersionInformation);
        // The service is handed the whole record to fill, so the size is set again afterwards and
        // holds whatever the service left in that field.
        lpVersionInformation->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        result = TRUE;
    }
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        if (!result) {
            line("GetVersionExA(" + ptr(lpVersionInformation) + ") = 0");
        } else {
            const OSVERSIONINFOA& v = *lpVersionInformation;
            line("GetVersionExA({dwOSVersionInfoSize=" + dec(v.dwOSVersionInfoSize) +
                 ", dwMajorVersion=" + dec(v.dwMajorVersion) + ", dwMinorVersion=" + dec(v.dwMinorVersion) +
                 ", dwBuildNumber=" + dec(v.dwBuildNumber) + ", dwPlatformId=" + dec(v.dwPlatformId) +
                 ", szCSDVersion=" + str(v.szCSDVersion) + "}) = 1");
        }
    }
    return result;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const std::optional<std::string> dir = currentDirectory();
    // 0 is returned when the directory cannot be read, which keeps failure apart from a short
    // buffer, where the result is the size needed.
    const DWORD result = dir ? copyDirectory(*dir, lpBuffer, nBufferLength) : 0;
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        // The buffer is traced by address and not as text, because it holds no path when it was
        // too small.
        line("GetCurrentDirectoryA(" + dec(nBufferLength) + ", " + ptr(lpBuffer) + ") = " + dec(result));
    }
    return result;
}

// A fixed answer that does not consult the prefix or the machine, so it has no failure result: the
// return is 10 or, for a short or null buffer, 11.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    const UINT result = copyDirectory("C:\\WINDOWS", lpBuffer, uSize);
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        line("GetWindowsDirectoryA(" + ptr(lpBuffer) + ", " + dec(uSize) + ") = " + dec(result));
    }
    return result;
}
