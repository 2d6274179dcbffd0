// The token calls, ExitWindowsEx and SetSystemPowerState, forwarded to the machine's power service.
#include "win32/Power.h"

#include "Machine.h"
#include "services/Power.h"
#include "win32/Toolhelp.h"
#include "win32/Trace.h"

#include <cstdint>
#include <string>

namespace {

namespace trace = platform::trace;

// Looked up anew at each call, so a newly installed machine takes effect at once. The pointer is
// null on a machine without a power service, which is why each function below tests it before use.
platform::Power* power() { return platform::machine().power; }

std::string luid(const LUID& id)
{
    // HighPart is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. HighPart 1 with LowPart 0x13 shows as 0x100000013.
    return trace::hex((static_cast<std::uint64_t>(static_cast<DWORD>(id.HighPart)) << 32) | id.LowPart);
}

// {PrivilegeCount=1, Privileges[0]={Luid=0x13, Attributes=0x2}}; entries beyond the first are not
// shown, since the record only guarantees room for one.
std::string privileges(const TOKEN_PRIVILEGES* tp)
{
    if (!tp)
        return "NULL";
    std::string out = "{PrivilegeCount=" + trace::dec(tp->PrivilegeCount);
    // With a count of 0 the entry is not read, since the caller may have left it unset; the text
    // is then just {PrivilegeCount=0}.
    if (tp->PrivilegeCount >= 1)
        out += ", Privileges[0]={Luid=" + luid(tp->Privileges[0].Luid) +
               ", Attributes=" + trace::hex(tp->Privileges[0].Attributes) + "}";
    if (tp->PrivilegeCount > 1)
        out += ", ...";
    return out + "}";
}

}  // namespace

HANDLE GetCurrentProcess()
{
    // Going through intptr_t gives -1 at the pointer's full width, so all bits of the handle are
    // set.
    const HANDLE self = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
    if (trace::enabled())
        trace::line("GetCurrentProcess() = " + trace::ptr(self));
    return self;
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
    BOOL result = FALSE;
    if (TokenHandle && power()) {
        // A null token means the service refused. The caller's variable is written only once there
        // is a token to put in it.
        if (HANDLE token = power()->openProcessToken(ProcessHandle, DesiredAccess)) {
            *TokenHandle = token;
            result = TRUE;
        }
    }
    if (trace::enabled())
        trace::line("OpenProcessToken(" + trace::ptr(ProcessHandle) + ", " + trace::hex(DesiredAccess) + ", " +
                    trace::ptr(TokenHandle) + ") = " + trace::dec(result));
    return result;
}

BOOL LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid)
{
    BOOL result = FALSE;
    // lpSystemName is passed on unchecked because NULL is a valid value for it. The other two
    // pointers must be there: the LUID is handed over by reference.
    if (lpName && lpLuid && power())
        result = power()->lookupPrivilegeValue(lpSystemName, lpName, *lpLuid) ? TRUE : FALSE;
    if (trace::enabled())
        trace::line("LookupPrivilegeValueA(" + trace::str(lpSystemName) + ", " + trace::str(lpName) + ", " +
                    trace::ptr(lpLuid) + ") = " + trace::dec(result));
    return result;
}

BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                           DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, LPDWORD ReturnLength)
{
    // The new state is shown as it was passed in.
    const std::string shownState = trace::enabled() ? privileges(NewState) : std::string();
    BOOL result = FALSE;
    // NewState may be NULL only together with DisableAllPrivileges, where no list is needed.
    // Otherwise the call fails without reaching the service.
    if (power() && (NewState || DisableAllPrivileges)) {
        // Comparing with FALSE turns every nonzero BOOL into true, so a caller's -1 counts like 1.
        result = power()->adjustTokenPrivileges(TokenHandle, DisableAllPrivileges != FALSE, NewState,
                                                BufferLength, PreviousState, ReturnLength)
                     ? TRUE
                     : FALSE;
    }
    if (trace::enabled())
        trace::line("AdjustTokenPrivileges(" + trace::ptr(TokenHandle) + ", " + trace::dec(DisableAllPrivileges) +
                    ", " + shownState + ", " + trace::dec(BufferLength) + ", " + trace::ptr(PreviousState) + ", " +
                    trace::ptr(ReturnLength) + ") = " + trace::dec(result));
    return result;
}

// The snapshot table is asked first and || stops at the first success, so the power service sees
// just the handles that are no snapshot. Snapshots can be closed even on a machine without a power
// service.
BOOL CloseHandle(HANDLE hObject)
{
    // A process snapshot, else a token of the power service.
    const BOOL result = platform::closeSnapshot(hObject) || (power() && power()->closeHandle(hObject)) ? TRUE : FALSE;
    if (trace::enabled())
        trace::line("CloseHandle(" + trace::ptr(hObject) + ") = " + trace::dec(result));
    return result;
}

BOOL ExitWindowsEx(UINT uFlags, DWORD dwReserved)
{
    // dwReserved goes no further than the trace line.
    const BOOL result = power() && power()->exitWindows(uFlags) ? TRUE : FALSE;
    if (trace::enabled())
        trace::line("ExitWindowsEx(" + trace::hex(uFlags) + ", " + trace::dec(dwReserved) + ") = " +
                    trace::dec(result));
    return result;
}

// The BOOL arguments are shown as passed: a caller's TRUE may be 1 or -1 (all bits set).
BOOL SetSystemPowerState(BOOL fSuspend, BOOL fForce)
{
    // Both flags are reduced to true or false for the service: fSuspend = -1 arrives as true,
    // while the trace still shows -1.
    const BOOL result = power() && power()->setSystemPowerState(fSuspend != FALSE, fForce != FALSE) ? TRUE : FALSE;
    if (trace::enabled())
        trace::line("SetSystemPowerState(" + trace::dec(fSuspend) + ", " + trace::dec(fForce) + ") = " +
                    trace::dec(result));
    return result;
}
