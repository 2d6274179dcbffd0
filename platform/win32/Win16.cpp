// The thunk exports, forwarded to the machine's 16-bit side.
#include "win32/Win16.h"

#include "Machine.h"
#include "services/Win16.h"
#include "win32/Trace.h"

namespace {

namespace trace = platform::trace;

// Fetched from the machine at each use; null where there is no 16-bit side, so each export tests
// it before calling through it.
platform::Win16* win16() { return platform::machine().win16; }

}  // namespace

HINSTANCE16 LoadLibrary16(LPCSTR libFileName)
{
    // Handle and error share one return value. Codes below 32 are errors, so 2 remains the answer
    // when there is no 16-bit side or no name.
    HINSTANCE16 result = static_cast<HINSTANCE16>(ERROR_FILE_NOT_FOUND);
    if (win16() && libFileName)
        result = win16()->loadLibrary(libFileName);
    if (trace::enabled())
        trace::line("LoadLibrary16(" + trace::str(libFileName) + ") = " + trace::hex(result));
    return result;
}

void FreeLibrary16(HINSTANCE16 hInstance)
{
    if (win16())
        win16()->freeLibrary(hInstance);
    if (trace::enabled())
        trace::line("FreeLibrary16(" + trace::hex(hInstance) + ")");
}

SEGPTR GetProcAddress16(HINSTANCE16 hInstance, LPCSTR name)
{
    SEGPTR result = 0;
    if (win16() && name)
        result = win16()->getProcAddress(hInstance, name);
    if (trace::enabled())
        trace::line("GetProcAddress16(" + trace::hex(hInstance) + ", " + trace::str(name) + ") = " +
                    trace::hex(result));
    return result;
}

DWORD QT_Thunk(SEGPTR target, WORD argument)
{
    // The condition groups as (win16() && target), so a target of 0, which is what a failed
    // GetProcAddress16 returns, gives 0 and is not called.
    const DWORD result = win16() && target ? win16()->call(target, argument) : 0;
    if (trace::enabled())
        trace::line("QT_Thunk(" + trace::hex(target) + ", " + trace::dec(argument) + ") = " + trace::hex(result));
    return result;
}
