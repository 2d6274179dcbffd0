// The 16-bit side of a Windows 95/98/Me machine, as the kernel32 thunk exports reach it: loading a
// 16-bit module, looking up one of its routines and calling it. The host has none; a test machine
// stands in for one.
#pragma once

#include "win32/WinTypes.h"

#include <string>

namespace platform {

class Win16 {
public:
    virtual ~Win16() = default;
    // Loads the module `fileName` ("user.exe") and returns its instance handle, or an error below 32.
    virtual WORD loadLibrary(const std::string& fileName) = 0;
    // Drops one reference that loadLibrary took.
    virtual void freeLibrary(WORD instance) = 0;
    // The 16:16 far pointer to the exported routine `name` of `instance`, 0 when it has none.
    virtual DWORD getProcAddress(WORD instance, const std::string& name) = 0;
    // Calls the routine at the 16:16 pointer `target` with one 16-bit argument; its result as DX:AX.
    virtual DWORD call(DWORD target, WORD argument) = 0;
};

}  // namespace platform
