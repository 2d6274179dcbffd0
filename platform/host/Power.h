// Power on Linux: the session and power requests go to logind (org.freedesktop.login1) on the system
// bus; the process token is modelled in the process, since the request itself is what logind
// authorises.
#pragma once

#include "services/Power.h"

#include <cstdint>
#include <map>

namespace platform::host {

class HostPower : public Power {
public:
    // How long one request to logind may take before it counts as refused.
    static constexpr int kRequestTimeoutMs = 5000;

    // The id this machine gives "SeShutdownPrivilege".
    static constexpr LUID kShutdownPrivilege{19, 0};

    // Only the current process's token (the pseudo handle) can be opened.
    HANDLE openProcessToken(HANDLE process, DWORD desiredAccess) override;
    // Knows "SeShutdownPrivilege" (in any letter case) on this machine only.
    bool lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid) override;
    // Keeps the shutdown privilege's enabled state for the process; other privileges are not held, which
    // is no failure. The previous state lists the privileges whose state changed.
    bool adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                               DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength) override;
    bool closeHandle(HANDLE token) override;

    // The flag word as logind requests, each non-interactive (no authentication prompt):
    //   EWX_REBOOT (with any other bits)     Manager.Reboot
    //   EWX_POWEROFF                         Manager.PowerOff
    //   EWX_SHUTDOWN without EWX_POWEROFF    Manager.Halt; Manager.PowerOff when logind has no Halt or
    //                                        keeps it for administrators (its default)
    //   EWX_LOGOFF                           Session.Terminate of this process's session, or
    //                                        Manager.TerminateSession($XDG_SESSION_ID) when the process
    //                                        belongs to no session
    // EWX_FORCE has no counterpart: logind ends the session's programs or the machine's services the same
    // way either way. The system bus is $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
    bool exitWindows(UINT flags) override;
    // Manager.Suspend or Manager.Hibernate; `force` has no counterpart either.
    bool setSystemPowerState(bool suspend, bool force) override;

    // Whether the shutdown privilege is enabled now (for diagnosis).
    bool shutdownPrivilegeEnabled() const { return m_shutdownEnabled; }

private:
    std::map<HANDLE, DWORD> m_tokens;  // open token handles with the access they were opened with
    std::uintptr_t m_nextToken = 0x100;
    bool m_shutdownEnabled = false;
};

}  // namespace platform::host
