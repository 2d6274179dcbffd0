// The 16-bit side of a Windows 98 machine, for tests: "user.exe" with its GetFreeSystemResources. The
// load can be made to fail with a given code and the routine to be missing; every load, release,
// look-up and call is recorded.
#pragma once

#include "services/Win16.h"

#include <string>
#include <vector>

#include <strings.h>

namespace testing_machine {

class FakeWin16 : public platform::Win16 {
public:
    static constexpr DWORD kRoutine = 0x01AF0532;  // where GetFreeSystemResources lives

    WORD loadResult = 0x1F07;  // USER's instance handle, or an error code below 32
    bool hasRoutine = true;
    // The routine's results for its arguments 0 (system), 1 (GDI) and 2 (user): a percentage in the
    // low byte; the high byte is noise that callers must drop.
    WORD results[3] = {0x7F4B, 0x0152, 0x3C41};

    int loads = 0, frees = 0, lookups = 0;
    std::vector<std::string> loaded;    // the names loaded
    std::vector<WORD> calls;            // the argument of each call, in order
    std::vector<bool> callsWhileHeld;   // whether the caller still held its reference at each call

    WORD loadLibrary(const std::string& fileName) override
    {
        ++loads;
        loaded.push_back(fileName);
        return strcasecmp(fileName.c_str(), "user.exe") == 0 ? loadResult : WORD{2};
    }
    void freeLibrary(WORD instance) override
    {
        if (instance == loadResult)
            ++frees;
    }
    DWORD getProcAddress(WORD instance, const std::string& name) override
    {
        ++lookups;
        return instance == loadResult && hasRoutine && name == "GetFreeSystemResources" ? kRoutine : 0;
    }
    DWORD call(DWORD target, WORD argument) override
    {
        calls.push_back(argument);
        callsWhileHeld.push_back(loads > frees);
        if (target != kRoutine || argument > 2)
            return 0;
        return 0xBEEF0000u | results[argument];  // DX is whatever the routine left there
    }
};

}  // namespace testing_machine
