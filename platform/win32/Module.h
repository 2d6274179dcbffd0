// Modules and their exports (kernel32): what a program looks up at run time because not every system
// has it. Only kernel32 is known here, with the exports the programs ask for.
#pragma once

#include "win32/WinTypes.h"

using HMODULE = HINSTANCE;
using FARPROC = void (*)();

// An ordinal in place of a routine's name: the low 16 bits of the pointer, the rest 0.
#define MAKEINTRESOURCEA(i) reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)))

// The handle of a loaded module by its name, without regard to case and with or without ".dll";
// NULL for a module that is not loaded (only "kernel32" is).
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
// The export `lpProcName` of `hModule`: a name (compared with its case, as exports are) or an
// ordinal made with MAKEINTRESOURCEA. NULL when the module has no such export. The caller casts the
// result to the routine's own type.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
