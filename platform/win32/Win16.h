// The flat-to-16-bit thunk exports of kernel32 on Windows 95/98/Me: loading a 16-bit module
// (ordinal 35), releasing it (36), looking up one of its routines (37), and calling such a routine
// (QT_Thunk). They are not called by name: programs find them with GetProcAddress.
#pragma once

#include "win32/WinTypes.h"

using HINSTANCE16 = WORD;
using SEGPTR = DWORD;  // a 16:16 far pointer

// The instance handle of the 16-bit module, or an error code below 32 (2, file not found, where the
// machine has no 16-bit side).
HINSTANCE16 LoadLibrary16(LPCSTR libFileName);
void FreeLibrary16(HINSTANCE16 hInstance);
// The far pointer to the exported routine, 0 when the module has none.
SEGPTR GetProcAddress16(HINSTANCE16 hInstance, LPCSTR name);
// Calls the 16-bit routine at `target` with one 16-bit argument; its 32-bit result (DX:AX), 0 where
// there is no 16-bit side.
DWORD QT_Thunk(SEGPTR target, WORD argument);

using LOADLIBRARY16PROC = HINSTANCE16 (*)(LPCSTR);
using FREELIBRARY16PROC = void (*)(HINSTANCE16);
using GETPROCADDRESS16PROC = SEGPTR (*)(HINSTANCE16, LPCSTR);
using QT_THUNKPROC = DWORD (*)(SEGPTR, WORD);
