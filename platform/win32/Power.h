// The Win32 subset for ending the session and changing the power state: the process token calls that
// enable the shutdown privilege (advapi32, kernel32), ExitWindowsEx (user32) and SetSystemPowerState
// (kernel32). Each forwards to the machine's power service and returns FALSE when there is none.
#pragma once

#include "win32/WinTypes.h"

using HANDLE = void*;
using PHANDLE = HANDLE*;

// A locally unique id: 64 bits as two 32-bit halves.
struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
using PLUID = LUID*;
static_assert(sizeof(LUID) == 8);

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
static_assert(sizeof(LUID_AND_ATTRIBUTES) == 12);

// A privilege list; callers with more than one entry allocate room for them behind the record.
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES*;
static_assert(sizeof(TOKEN_PRIVILEGES) == 16);

// Token access rights.
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;

// Privilege attributes.
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;

// ExitWindowsEx flags. The low bits choose log off (0), shut down (1) or restart (2); EWX_POWEROFF
// asks for a shut down that also switches the power off, EWX_FORCE ends programs without asking them.
inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;
inline constexpr UINT EWX_FORCE = 4;
inline constexpr UINT EWX_POWEROFF = 8;

// The pseudo handle of the calling process: always the same value, never closed.
HANDLE GetCurrentProcess();

// Opens the token of ProcessHandle with DesiredAccess (TOKEN_* bits) into *TokenHandle. FALSE when the
// token cannot be opened; *TokenHandle is then left as it was.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);

// The locally unique id of the privilege lpName ("SeShutdownPrivilege") on the machine lpSystemName
// (NULL: this machine) into *lpLuid. FALSE for an unknown privilege or machine.
BOOL LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);

// Enables (SE_PRIVILEGE_ENABLED) or disables (0) the privileges listed in NewState, or disables them
// all when DisableAllPrivileges is TRUE. When PreviousState is given, their former state goes there,
// BufferLength bytes at most, and *ReturnLength receives the bytes it needs. Nonzero when the call
// itself succeeded, which it also does when the token does not hold a privilege it names.
BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                           DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, LPDWORD ReturnLength);

// Closes a handle opened by OpenProcessToken. FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE hObject);

// Asks the system to log the user off, shut down or restart (EWX_* flags); dwReserved is 0.
// Nonzero when the request was accepted; the system carries it out afterwards.
BOOL ExitWindowsEx(UINT uFlags, DWORD dwReserved);

// Suspends (fSuspend nonzero) or hibernates (fSuspend 0) the machine; fForce nonzero does so without
// asking the running programs. Nonzero on success.
BOOL SetSystemPowerState(BOOL fSuspend, BOOL fForce);
