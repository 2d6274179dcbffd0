#include "host/Power.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>

namespace platform::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

HANDLE currentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

bool sameLuid(const LUID& a, const LUID& b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

// One private connection per request, made from the address in the environment at that moment: the
// shared system-bus connection would keep the first address it ever saw, and a request must fail fast
// where there is no bus, rather than wait on a connection made earlier.
class SystemBus {
public:
    SystemBus()
        : m_name(QStringLiteral("pelmora-power-%1").arg(++s_count)),
          m_connection(QDBusConnection::connectToBus(address(), m_name))
    {
    }
    ~SystemBus() { QDBusConnection::disconnectFromBus(m_name); }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool connected() const { return m_connection.isConnected(); }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        return m_connection.call(message, QDBus::Block, HostPower::kRequestTimeoutMs);
    }

private:
    static QString address()
    {
        const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (env && *env)
            return QString::fromLocal8Bit(env);
        return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
    }

    static inline std::atomic<int> s_count{0};
    QString m_name;
    QDBusConnection m_connection;
};

bool succeeded(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// The answers that mean "no halt for this caller" rather than "no shut down now" (a blocking inhibitor,
// an operation already under way, no logind): only these make a power-off the substitute.
bool haltUnavailable(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired");
}

// A manager request taking the one "interactive" argument; false means logind asks nobody for a password
// and refuses what the user may not do without one.
QDBusMessage managerRequest(SystemBus& bus, const QString& method)
{
    return bus.call(kManagerPath, kManager, method, {QVariant(false)});
}

bool logOff(SystemBus& bus)
{
    const QDBusMessage session =
        bus.call(kManagerPath, kManager, QStringLiteral("GetSessionByPID"), {QVariant::fromValue(uint(getpid()))});
    if (succeeded(session) && !session.arguments().isEmpty()) {
        const QString path = session.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!path.isEmpty())
            return succeeded(bus.call(path, kSession, QStringLiteral("Terminate")));
    }
    // A process outside any session (started by the user's service manager, say) still knows the
    // session it was started for.
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return false;
    return succeeded(
        bus.call(kManagerPath, kManager, QStringLiteral("TerminateSession"), {QString::fromLocal8Bit(id)}));
}

}  // namespace

HANDLE HostPower::openProcessToken(HANDLE process, DWORD desiredAccess)
{
    if (process != currentProcess())
        return nullptr;
    const HANDLE token = reinterpret_cast<HANDLE>(m_nextToken);
    m_nextToken += 4;
    m_tokens[token] = desiredAccess;
    return token;
}

bool HostPower::lookupPrivilegeValue(const char* systemName, const char* name, LUID& luid)
{
    if ((systemName && *systemName) || !name || strcasecmp(name, "SeShutdownPrivilege") != 0)
        return false;
    luid = kShutdownPrivilege;
    return true;
}

bool HostPower::adjustTokenPrivileges(HANDLE token, bool disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                                      DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end() || !(it->second & TOKEN_ADJUST_PRIVILEGES))
        return false;
    if (previousState && !(it->second & TOKEN_QUERY))
        return false;
    if (!disableAllPrivileges && !newState)
        return false;

    // The shutdown privilege is the only one the token holds; the last entry naming it decides.
    bool wanted = m_shutdownEnabled;
    if (disableAllPrivileges) {
        wanted = false;
    } else {
        for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
            if (sameLuid(newState->Privileges[i].Luid, kShutdownPrivilege))
                wanted = (newState->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    const bool changes = wanted != m_shutdownEnabled;

    if (previousState) {
        const DWORD needed = sizeof(DWORD) + (changes ? sizeof(LUID_AND_ATTRIBUTES) : 0);
        if (returnLength)
            *returnLength = needed;
        if (bufferLength < needed)
            return false;
        previousState->PrivilegeCount = changes ? 1 : 0;
        if (changes)
            previousState->Privileges[0] = {kShutdownPrivilege, m_shutdownEnabled ? SE_PRIVILEGE_ENABLED : 0};
    }
    m_shutdownEnabled = wanted;
    return true;
}

bool HostPower::closeHandle(HANDLE token) { return m_tokens.erase(token) == 1; }

bool HostPower::exitWindows(UINT flags)
{
    SystemBus bus;
    if (!bus.connected())
        return false;
    if (flags & EWX_REBOOT)
        return succeeded(managerRequest(bus, QStringLiteral("Reboot")));
    if (flags & EWX_POWEROFF)
        return succeeded(managerRequest(bus, QStringLiteral("PowerOff")));
    if (flags & EWX_SHUTDOWN) {
        // A shut down that leaves the power on is a halt. logind lets only administrators halt (users
        // are asked for an administrator's password, which a request without prompting cannot give), and
        // an old logind has no halt at all; switching the power off is then the nearest it offers.
        const QDBusMessage halt = managerRequest(bus, QStringLiteral("Halt"));
        if (haltUnavailable(halt))
            return succeeded(managerRequest(bus, QStringLiteral("PowerOff")));
        return succeeded(halt);
    }
    return logOff(bus);
}

bool HostPower::setSystemPowerState(bool suspend, bool /*force*/)
{
    SystemBus bus;
    if (!bus.connected())
        return false;
    return succeeded(managerRequest(bus, suspend ? QStringLiteral("Suspend") : QStringLiteral("Hibernate")));
}

}  // namespace platform::host
