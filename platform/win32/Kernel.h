// The kernel32 subset: memory status, virtual memory, tick count, version, current directory.
#pragma once

#include "win32/WinTypes.h"

// Fills the 32-bit record from the machine's figures; a figure that does not fit 32 bits saturates at
// 0xFFFFFFFF, as Windows does on machines above 4 GB.
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
// The 64-bit record; FALSE when dwLength is not 64 or the figures cannot be read.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
DWORD GetTickCount();
// TRUE when dwOSVersionInfoSize is sizeof(OSVERSIONINFOA).
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
// The current directory in Windows form ("Z:\home\me"); returns its length, or the size needed
// (including the NUL) when nBufferLength is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
// The Windows directory ("C:\WINDOWS"), same result rules.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
