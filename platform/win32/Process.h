// Starting a program by its command line (kernel32's WinExec).
#pragma once

#include "win32/WinTypes.h"

inline constexpr UINT SW_SHOWNORMAL = 1;

// The command line is a program's path in Windows form ("Z:\opt\pelmora\Manager.exe"), optionally
// followed by arguments. "X.exe" names the program X of that folder. Greater than 31 when started;
// ERROR_FILE_NOT_FOUND (2) or ERROR_PATH_NOT_FOUND (3) otherwise, as on Windows.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
