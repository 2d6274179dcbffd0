#include "common/XReboot.h"

#include "win32/Power.h"

TXWinReboot::TXWinReboot(vcl::TComponent* AOwner) : vcl::TComponent(AOwner)
{
    Operation = roReboot;
    PowerOff = false;
    ForceTerminateProcesses = false;
}

// The privilege call fails on systems without process tokens (the 9x family), and a token without the
// privilege still accepts the call; neither matters to the caller, who just makes the request.
bool TXWinReboot::AdjustShutdownPrivilege(bool Enable)
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
        return false;

    bool Result = false;
    TOKEN_PRIVILEGES tkp{};
    tkp.PrivilegeCount = 1;
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tkp.Privileges[0].Luid)) {
        tkp.Privileges[0].Attributes = Enable ? SE_PRIVILEGE_ENABLED : 0;
        TOKEN_PRIVILEGES previous{};
        DWORD returnLength = 0;
        Result = AdjustTokenPrivileges(hToken, FALSE, &tkp, sizeof(previous), &previous, &returnLength) != 0;
    }
    CloseHandle(hToken);
    return Result;
}

bool TXWinReboot::Execute()
{
    // A flag's TRUE goes to the system with all bits set, as the framework passes a Boolean.
    constexpr BOOL True = -1;

    AdjustShutdownPrivilege(true);
    bool Result;
    if (Operation >= roSuspend) {
        Result = SetSystemPowerState(Operation == roSuspend ? True : FALSE,
                                     ForceTerminateProcesses ? True : FALSE) != 0;
    } else {
        UINT flags = Operation == roLogOff ? EWX_LOGOFF : Operation == roReboot ? EWX_REBOOT : EWX_SHUTDOWN;
        if (PowerOff)
            flags |= EWX_POWEROFF;
        if (ForceTerminateProcesses)
            flags |= EWX_FORCE;
        Result = ExitWindowsEx(flags, 0) != 0;
    }
    AdjustShutdownPrivilege(false);
    return Result;
}
