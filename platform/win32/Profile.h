// The profile-string functions (kernel32) for INI files. A file name without a folder means the file in
// the Windows directory.
#pragma once

#include "win32/WinTypes.h"

// Copies the value (or lpDefault when missing) into lpReturnedString, cut to nSize - 1 characters, and
// returns the number of characters copied. A null lpAppName lists the section names, a null lpKeyName
// the section's keys, each NUL-terminated with a final extra NUL.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
// Writes lpString as the key's value; a null lpString removes the key, a null lpKeyName the section.
// FALSE when the file cannot be written.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
