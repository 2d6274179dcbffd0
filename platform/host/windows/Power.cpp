/*
 * Keeps a table from handles numbered here to the real process tokens, and passes the privilege
 * calls on to the bridge. A handle is made by openProcessToken, looked up for each privilege
 * change, and dropped by closeHandle or, at the latest, the destructor. Requests to end the
 * session or change the power state take another path, through m_requests.
 */
#include "host/windows/Power.h"

#include "bridge/Power.h"

namespace platform::host {

bool SystemPowerRequests::exitWindows(UINT flags) { return bridge::exitWindows(flags); }

bool SystemPowerRequests::setSystemPowerState(bool suspend, bool force)
{
    return bridge::setSystemPowerState(suspend, force);
}

// A given object is not owned and has to outlive the calls made through it.
WindowsPower::WindowsPower(PowerRequests* requests) : m_requests(requests ? requests : &m_system) {}

WindowsPower::~WindowsPower()
{
    for (const auto& [handle, real] : m_tokens)
        bridge::closeToken(real);
}

HANDLE WindowsPower::openProcessToken(HANDLE process, DWORD desiredAccess)
{
    // The pseudo handle of GetCurrentProcess, compared here without a call that would be traced.
    if (process != reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
        return nullptr;
    const std::uintptr_t real = bridge::openOwnToken(desiredAccess);
    // Zero means the token was not opened; no handle is used up and nothing enters the table.
    if (!real)
        return nullptr;
    std::lock_guard guard(m_lock);
    // The counter only moves up, giving 0x100, 0x104, 0x108, so a new handle does not take the
    // number of one just closed.
    HANDLE ours = reinterpret_cast<HANDLE>(m_nextToken);
    m_nextToken += 4;
    m_tokens.emplace(ours, real);
    return ours;
}

bool WindowsPower::lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid)
{
    std::uint32_t low = 0;
    std::int32_t high = 0;
    if (!bridge::lookupPrivilege(systemName, name, low, high))
        return false;
    luid = {low, high};
    return true;
}

bool WindowsPower::adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                                         DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    std::uintptr_t real = 0;
    {
        std::lock_guard guard(m_lock);
        auto it = m_tokens.find(token);
        if (it == m_tokens.end())
            return false;
        real = it->second;
    }
    // Our records have the system's bytes (checked where they are declared).
    return bridge::adjustPrivileges(real, disableAllPrivileges, newState, bufferLength, previousState, returnLength);
}

bool WindowsPower::closeHandle(HANDLE token)
{
    std::lock_guard guard(m_lock);
    auto it = m_tokens.find(token);
    // A handle that is not in the table, or was closed before, answers false and no real token is
    // touched.
    if (it == m_tokens.end())
        return false;
    bridge::closeToken(it->second);
    m_tokens.erase(it);
    return true;
}

bool WindowsPower::exitWindows(UINT flags) { return m_requests->exitWindows(flags); }

bool WindowsPower::setSystemPowerState(bool suspend, bool force)
{
    return m_requests->setSystemPowerState(suspend, force);
}

}  // namespace platform::host
