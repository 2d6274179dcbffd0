// The process token's privileges, and the requests that end the session or change the machine's power
// state.
#pragma once

#include <cstdint>

namespace platform::bridge {

// OpenProcessToken(GetCurrentProcess(), access); 0 when it cannot be opened.
std::uintptr_t openOwnToken(std::uint32_t access);
// LookupPrivilegeValueA into the two halves of the LUID.
bool lookupPrivilege(const char* systemName, const char* name, std::uint32_t& low, std::int32_t& high);
// AdjustTokenPrivileges with TOKEN_PRIVILEGES records as the system lays them out (ours have the
// same bytes).
bool adjustPrivileges(std::uintptr_t token, bool disableAll, const void* newState, std::uint32_t bufferLength,
                      void* previousState, std::uint32_t* returnLength);
bool closeToken(std::uintptr_t token);

// ExitWindowsEx(flags, reason: planned, other) and SetSystemPowerState.
bool exitWindows(std::uint32_t flags);
bool setSystemPowerState(bool suspend, bool force);

}  // namespace platform::bridge
