/*
 * Stands in for the token and shutdown calls, keeping one simulated privilege flag and a count of
 * open tokens. Every call is appended to the log before its outcome is decided, so refused calls
 * show up too. The usual path opens a token, looks up the privilege id, adjusts the privilege and
 * then makes the request, which stores the flag's value at that moment. Closing the token leaves
 * the flag as it is, so a caller has to disable the privilege explicitly.
 */
#include "FakePower.h"

#include <cstdio>
#include <cstdint>

namespace testing_machine {

namespace {

std::string hex(std::uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string showHandle(HANDLE h) { return hex(reinterpret_cast<std::uintptr_t>(h)); }

std::string luid(const LUID& id)
{
    // Joins both halves into one number: high 1 and low 0x13 print as 0x100000013.
    return hex((static_cast<std::uint64_t>(static_cast<DWORD>(id.HighPart)) << 32) | id.LowPart);
}

bool isShutdown(const LUID& id)
{
    return id.LowPart == FakePower::kShutdownLuid.LowPart && id.HighPart == FakePower::kShutdownLuid.HighPart;
}

}  // namespace

HANDLE FakePower::token() { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7c)); }

std::string FakePower::Record::text() const
{
    switch (call) {
    case Call::OpenProcessToken:
        return "OpenProcessToken(" + showHandle(handle) + ", " + hex(access) + ")";
    case Call::LookupPrivilegeValue:
        return "LookupPrivilegeValue(" + (systemName ? "\"" + *systemName + "\"" : std::string("NULL")) + ", \"" +
               name + "\")";
    case Call::AdjustTokenPrivileges: {
        std::string state = "NULL";
        // The printed count is the one the caller passed; at most one entry follows it, since no
        // more are recorded.
        if (privilegeCount) {
            state = "{" + std::to_string(*privilegeCount) + ":";
            for (const auto& p : privileges)
                state += " " + luid(p.Luid) + "=" + hex(p.Attributes);
            state += "}";
        }
        return "AdjustTokenPrivileges(" + showHandle(handle) + ", disableAll=" + std::to_string(disableAll) +
               ", " + state + ", " + std::to_string(bufferLength) + ", " + (previousState ? "previous" : "NULL") +
               ", returnLength=" + (returnLength ? std::to_string(*returnLength) : std::string("NULL")) + ")";
    }
    case Call::CloseHandle:
        return "CloseHandle(" + showHandle(handle) + ")";
    case Call::ExitWindows:
        return "ExitWindows(" + hex(flags) + ")";
    case Call::SetSystemPowerState:
        return std::string("SetSystemPowerState(") + (suspend ? "true" : "false") + ", " +
               (force ? "true" : "false") + ")";
    }
    return "?";
}

std::vector<std::string> FakePower::log() const
{
    std::vector<std::string> out;
    for (const auto& r : calls)
        out.push_back(r.text());
    return out;
}

HANDLE FakePower::openProcessToken(HANDLE process, DWORD desiredAccess)
{
    Record r(Call::OpenProcessToken);
    r.handle = process;
    r.access = desiredAccess;
    calls.push_back(r);
    // A refused open leaves the token count alone, so no close is expected for it.
    if (refused.count(Call::OpenProcessToken))
        return nullptr;
    ++m_openTokens;
    return token();
}

bool FakePower::lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid)
{
    Record r(Call::LookupPrivilegeValue);
    if (systemName)
        r.systemName = systemName;
    r.name = name ? name : "";
    calls.push_back(r);
    // Any name but the shutdown privilege fails, and luid then keeps the caller's value.
    if (refused.count(Call::LookupPrivilegeValue) || r.name != "SeShutdownPrivilege")
        return false;
    luid = kShutdownLuid;
    return true;
}

bool FakePower::adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                                      DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    Record r(Call::AdjustTokenPrivileges);
    r.handle = token;
    r.disableAll = disableAllPrivileges;
    if (newState) {
        r.privilegeCount = newState->PrivilegeCount;
        // TOKEN_PRIVILEGES declares room for a single entry, so reading stops after one even when
        // the count claims more.
        for (DWORD i = 0; i < newState->PrivilegeCount && i < 1; ++i)
            r.privileges.push_back(newState->Privileges[i]);
    }
    r.bufferLength = bufferLength;
    r.previousState = previousState != nullptr;
    // Copies the incoming value now, because a successful call overwrites it below.
    if (returnLength)
        r.returnLength = *returnLength;
    calls.push_back(r);
    if (refused.count(Call::AdjustTokenPrivileges) || token != FakePower::token())
        return false;

    // Saved before the change so that the previous state can report it; a caller may pass that
    // state back later to restore the privilege.
    const bool before = m_enabled;
    // Disabling everything takes precedence and ignores the new state. Otherwise only an entry
    // with the shutdown id changes the flag, and an entry without SE_PRIVILEGE_ENABLED clears it.
    if (disableAllPrivileges)
        m_enabled = false;
    else if (newState && newState->PrivilegeCount >= 1 && isShutdown(newState->Privileges[0].Luid))
        m_enabled = (newState->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    // The previous state always names the shutdown privilege, whichever one was adjusted, and is
    // written only when the buffer holds a whole structure.
    if (previousState && bufferLength >= sizeof(TOKEN_PRIVILEGES)) {
        previousState->PrivilegeCount = 1;
        previousState->Privileges[0] = {kShutdownLuid, before ? SE_PRIVILEGE_ENABLED : 0};
    }
    if (returnLength)
        *returnLength = sizeof(TOKEN_PRIVILEGES);
    return true;
}

bool FakePower::closeHandle(HANDLE token)
{
    Record r(Call::CloseHandle);
    r.handle = token;
    calls.push_back(r);
    // Every open hands out the same handle value, so the count is what tells a surplus close from
    // a valid one; it also keeps the count from going below zero.
    if (refused.count(Call::CloseHandle) || token != FakePower::token() || m_openTokens == 0)
        return false;
    --m_openTokens;
    return true;
}

bool FakePower::exitWindows(UINT flags)
{
    Record r(Call::ExitWindows);
    r.flags = flags;
    // The result does not depend on the privilege; a test has to check this recorded state.
    r.privilegeEnabled = m_enabled;
    calls.push_back(r);
    return !refused.count(Call::ExitWindows);
}

bool FakePower::setSystemPowerState(bool suspend, bool force)
{
    Record r(Call::SetSystemPowerState);
    r.suspend = suspend;
    r.force = force;
    r.privilegeEnabled = m_enabled;
    calls.push_back(r);
    return !refused.count(Call::SetSystemPowerState);
}

}  // namespace testing_machine
