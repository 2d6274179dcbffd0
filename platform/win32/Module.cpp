// kernel32's export table, as far as the programs look things up in it.
#include "win32/Module.h"

#include "Machine.h"
#include "services/System.h"
#include "win32/Toolhelp.h"
#include "win32/Trace.h"
#include "win32/Win16.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

namespace trace = platform::trace;

// Where kernel32 is loaded on the 32-bit systems; any nonzero value would do.
const HMODULE kKernel32 = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0xBFF70000u));

// One row of the table; a lookup goes by ordinal or by name, and a row answers only to the one it
// has.
struct Export {
    WORD ordinal;      // 0: by name only
    const char* name;  // nullptr: by ordinal only
    FARPROC proc;
};

// The cast drops the function's signature, so whoever gets the pointer must cast it back to the
// right type before calling it.
template <class F>
FARPROC farproc(F f)
{
    return reinterpret_cast<FARPROC>(f);
}

const Export kExports[] = {
    {35, nullptr, farproc(&LoadLibrary16)},
    {36, nullptr, farproc(&FreeLibrary16)},
    {37, nullptr, farproc(&GetProcAddress16)},
    {0, "QT_Thunk", farproc(&QT_Thunk)},
    {0, "CreateToolhelp32Snapshot", farproc(&CreateToolhelp32Snapshot)},
    {0, "Process32First", farproc(&Process32First)},
    {0, "Process32Next", farproc(&Process32Next)},
    {0, "Toolhelp32CountProcesses", farproc(&Toolhelp32CountProcesses)},
    {0, "CloseHandle", farproc(&CloseHandle)},
};

// An export the installed machine's system does not have is not found, as on a system without it.
bool missing(const char* name)
{
    platform::SystemVersion* system = platform::machine().version;
    // With no version service every named export counts as present.
    return system && !system->hasExport(name);
}

// Windows passes an ordinal as a pointer whose bits above the low 16 are zero, so 35 is an ordinal
// and a real string address is not. NULL passes this test too, so callers check for it first.
bool isOrdinal(LPCSTR p)
{
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}

}  // namespace

// Only kernel32 has a handle here, with or without ".dll" and in any case; another name, or NULL,
// gives NULL.
HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    HMODULE result = nullptr;
    if (lpModuleName &&
        (strcasecmp(lpModuleName, "kernel32") == 0 || strcasecmp(lpModuleName, "kernel32.dll") == 0))
        result = kKernel32;
    if (trace::enabled())
        trace::line("GetModuleHandleA(" + trace::str(lpModuleName) + ") = " + trace::ptr(result));
    return result;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    FARPROC result = nullptr;
    if (hModule == kKernel32 && lpProcName) {
        const bool byOrdinal = isOrdinal(lpProcName);
        const WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName));
        for (const Export& e : kExports) {
            // The test for 0 keeps ordinal 0 from matching the rows that have only a name. Names
            // are compared with case, unlike module names.
            if (byOrdinal ? (e.ordinal != 0 && e.ordinal == ordinal)
                          : (e.name && std::strcmp(e.name, lpProcName) == 0)) {
                // Rows with only an ordinal have no name to ask the system about, so they are
                // always found.
                result = e.name && missing(e.name) ? nullptr : e.proc;
                break;
            }
        }
    }
    if (trace::enabled()) {
        // An ordinal is printed as a number, since reading it as a string would follow a
        // meaningless address.
        const std::string name = !lpProcName ? "NULL"
                                 : isOrdinal(lpProcName)
                                     ? trace::dec(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName)))
                                     : trace::str(lpProcName);
        trace::line("GetProcAddress(" + trace::ptr(hModule) + ", " + name + ") = " +
                    trace::ptr(reinterpret_cast<const void*>(result)));
    }
    return result;
}
