/*
 * Wraps the calls that end the session or suspend the machine, and those that enable the privilege
 * they need. For that, openOwnToken gives the token, lookupPrivilege the privilege's LUID,
 * adjustPrivileges switches it on, and closeToken releases the token.
 */
#include <windows.h>

#include "bridge/Power.h"

namespace platform::bridge {

std::uintptr_t openOwnToken(std::uint32_t access)
{
    HANDLE token = nullptr;
    return OpenProcessToken(GetCurrentProcess(), access, &token) ? reinterpret_cast<std::uintptr_t>(token) : 0;
}

bool lookupPrivilege(const char* systemName, const char* name, std::uint32_t& low, std::int32_t& high)
{
    LUID luid{};
    if (!LookupPrivilegeValueA(systemName, name, &luid))
        return false;
    low = luid.LowPart;
    high = luid.HighPart;
    return true;
}

bool adjustPrivileges(std::uintptr_t token, bool disableAll, const void* newState, std::uint32_t bufferLength,
                      void* previousState, std::uint32_t* returnLength)
{
    DWORD needed = 0;
    // The system wants returnLength whenever previousState is given. Success does not mean that
    // every privilege was assigned: GetLastError then gives ERROR_NOT_ALL_ASSIGNED.
    const BOOL ok = AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), disableAll,
                                          static_cast<PTOKEN_PRIVILEGES>(const_cast<void*>(newState)), bufferLength,
                                          static_cast<PTOKEN_PRIVILEGES>(previousState), returnLength ? &needed : nullptr);
    if (returnLength)
        *returnLength = needed;
    return ok != 0;
}

bool closeToken(std::uintptr_t token) { return CloseHandle(reinterpret_cast<HANDLE>(token)) != 0; }

bool exitWindows(std::uint32_t flags)
{
    // True means that the request was accepted, not that the session has ended; the call does not
    // wait for that.
    return ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED) != 0;
}

bool setSystemPowerState(bool suspend, bool force) { return SetSystemPowerState(suspend, force) != 0; }

}  // namespace platform::bridge
