// shell32's ShellExecuteA: opening an address or a document with the desktop's program for it.
#pragma once

#include "win32/WinTypes.h"

inline constexpr int SW_SHOW = 5;

inline constexpr UINT SE_ERR_ACCESSDENIED = 5;
inline constexpr UINT SE_ERR_NOASSOC = 31;

// Only the verb "open" (or NULL, the default verb) is known. The target is one of:
//   an address   a scheme of two or more characters, a letter first, then ':'. Only "http", "https"
//                and "mailto" ("mailto:a@b.org", "https://example.org/") are handed to the desktop's
//                opener (xdg-open) as they are; a "file" address ("file:///home/me/a%20b.txt",
//                "file:///C:/notes.txt") is the document it names, below; any other scheme is refused
//   a document   a file or folder in Windows form ("Z:\home\me\notes.txt"): handed to the opener by
//                its host path as the kernel resolves it (links followed, ".." after a link taken from
//                the link's target), the very path that was found to be no program; a program file is
//                refused (it would be run, not opened)
// The target is always the opener's single argument and never passes through a shell; neither form
// can begin with '-', so it is never taken for an option. lpParameters, lpDirectory and nShowCmd
// are not used for either form. The opener is looked up in PATH, in absolute entries only.
// Greater than 32 when the opener was started; otherwise ERROR_FILE_NOT_FOUND (no such document, a
// file address of another machine or not a path, or the opener could not be started), SE_ERR_NOASSOC
// (another verb, another scheme, a program file, no opener installed).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        int nShowCmd);
