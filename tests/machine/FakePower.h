// A power double: it records every call with its arguments, the token calls included, carries out
// nothing, and can be told to refuse any of them. The shutdown privilege's state is kept, so a test can
// see whether it was enabled when a request came and whether it was disabled again.
#pragma once

#include "services/Power.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testing_machine {

class FakePower : public platform::Power {
public:
    enum class Call { OpenProcessToken, LookupPrivilegeValue, AdjustTokenPrivileges, CloseHandle, ExitWindows,
                      SetSystemPowerState };

    // The token every successful OpenProcessToken hands out, and the id of "SeShutdownPrivilege".
    static HANDLE token();
    static constexpr LUID kShutdownLuid{0x13, 0};

    struct Record {
        explicit Record(Call c) : call(c) {}

        Call call;
        HANDLE handle = nullptr;                      // the process (open) or the token (adjust, close)
        DWORD access = 0;                             // OpenProcessToken
        std::optional<std::string> systemName;        // LookupPrivilegeValue; nothing for NULL
        std::string name;                             // LookupPrivilegeValue
        bool disableAll = false;                      // AdjustTokenPrivileges, and then:
        std::optional<DWORD> privilegeCount;          //   the new state's count; nothing for NULL
        std::vector<LUID_AND_ATTRIBUTES> privileges;  //   its entries
        DWORD bufferLength = 0;
        bool previousState = false;                   //   a previous-state buffer was passed
        std::optional<DWORD> returnLength;            //   *ReturnLength as it came in; nothing for NULL
        UINT flags = 0;                               // ExitWindows
        bool suspend = false;                         // SetSystemPowerState
        bool force = false;
        bool privilegeEnabled = false;                // for the two requests: the privilege's state then

        // One line that shows the arguments, e.g. "ExitWindows(0x2)" or
        // "AdjustTokenPrivileges(0x7c, disableAll=0, {1: 0x13=0x2}, 16, previous, returnLength=0)".
        std::string text() const;
    };

    std::vector<Record> calls;
    std::set<Call> refused;  // these calls fail (and change nothing)

    void refuse(Call call) { refused.insert(call); }
    std::vector<std::string> log() const;  // text() of each call, in order
    bool shutdownPrivilegeEnabled() const { return m_enabled; }
    int openTokens() const { return m_openTokens; }  // opened and not yet closed

    HANDLE openProcessToken(HANDLE process, DWORD desiredAccess) override;
    bool lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid) override;
    bool adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                               DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength) override;
    bool closeHandle(HANDLE token) override;
    bool exitWindows(UINT flags) override;
    bool setSystemPowerState(bool suspend, bool force) override;

private:
    bool m_enabled = false;
    int m_openTokens = 0;
};

}  // namespace testing_machine
