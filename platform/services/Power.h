// Power: ending the user's session, restarting or shutting down the machine, suspending and
// hibernating it, and the process token calls that come first on systems that guard these requests
// with a privilege.
#pragma once

#include "win32/Power.h"

namespace platform {

class Power {
public:
    virtual ~Power() = default;

    // The token of `process` (the pseudo handle of GetCurrentProcess) opened with `desiredAccess`
    // (TOKEN_* bits); nullptr when it cannot be opened. The handle stays open until closeHandle.
    virtual HANDLE openProcessToken(HANDLE process, DWORD desiredAccess) = 0;

    // The id of the privilege `name` on the machine `systemName` (nullptr: this one) into `luid`.
    // False, with `luid` untouched, for an unknown privilege or machine.
    virtual bool lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid) = 0;

    // Sets the attributes of the privileges in `newState` on `token` (or disables all of them when
    // `disableAllPrivileges`). When `previousState` is given, their former state is written there if it
    // fits in `bufferLength` bytes, and `*returnLength` (when given) receives the size needed. False
    // when the token is not open with TOKEN_ADJUST_PRIVILEGES, or the previous state does not fit;
    // naming a privilege the token does not hold is not a failure.
    virtual bool adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                                       DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                                       DWORD* returnLength) = 0;

    // Closes a token from openProcessToken; false when it is not open.
    virtual bool closeHandle(HANDLE token) = 0;

    // Hands the request of the EWX_* flag word to the system: log off the user (0), shut down (1,
    // or EWX_POWEROFF for a shut down that switches the power off), restart (2); EWX_FORCE ends
    // programs without asking. True when the system accepted the request, false when it refused or
    // could not be reached.
    virtual bool exitWindows(UINT flags) = 0;

    // Suspends (`suspend` true) or hibernates (false) the machine; `force` skips asking the running
    // programs. True when the system accepted, false when it refused or could not be reached.
    virtual bool setSystemPowerState(bool suspend, bool force) = 0;
};

}  // namespace platform
