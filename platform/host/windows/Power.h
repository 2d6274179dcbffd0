// Power on Windows: the process token's privileges through the real token calls, and the requests that
// end the session or change the power state handed to Windows through a seam of their own, so that a
// test reaches the seam and never the machine.
#pragma once

#include "services/Power.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace platform::host {

// The two calls that act on the machine.
class PowerRequests {
public:
    virtual ~PowerRequests() = default;
    // ExitWindowsEx(flags) and SetSystemPowerState(suspend, force): true when Windows accepted.
    virtual bool exitWindows(UINT flags) = 0;
    virtual bool setSystemPowerState(bool suspend, bool force) = 0;
};

// The real ones.
class SystemPowerRequests : public PowerRequests {
public:
    bool exitWindows(UINT flags) override;
    bool setSystemPowerState(bool suspend, bool force) override;
};

class WindowsPower : public Power {
public:
    // Requests go to `requests` (null: the system's own).
    explicit WindowsPower(PowerRequests* requests = nullptr);
    ~WindowsPower() override;  // closes the tokens still open

    // Only the current process's token (the pseudo handle) is opened; the handle is ours, standing for
    // the real token.
    HANDLE openProcessToken(HANDLE process, DWORD desiredAccess) override;
    bool lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid) override;
    bool adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                               DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength) override;
    bool closeHandle(HANDLE token) override;
    bool exitWindows(UINT flags) override;
    bool setSystemPowerState(bool suspend, bool force) override;

private:
    SystemPowerRequests m_system;
    PowerRequests* m_requests;
    std::mutex m_lock;
    std::map<HANDLE, std::uintptr_t> m_tokens;  // our handle to the real token
    std::uintptr_t m_nextToken = 0x100;
};

}  // namespace platform::host
