// The host's power service, without ever reaching the machine's own logind: the requests go to no bus at
// all, or to a private bus of our own on which the test itself plays org.freedesktop.login1.
#include "host/Power.h"

#include "GuiApplication.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

using platform::host::HostPower;

namespace {

// Sets (or, with nothing, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied before the change, because the text getenv points to may not survive
    // setenv. An empty optional removes the variable, while an empty string sets it to nothing.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back the state found at construction. Objects for the same variable must therefore end
    // in the reverse order of their making, as locals do.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, at a moment nobody chose.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    // Empty when the variable was not set at all, which the destructor restores by unsetting it.
    std::optional<std::string> m_old;
};

// The pseudo handle of the current process, the value GetCurrentProcess returns on Windows.
HANDLE self() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

}  // namespace

// ---- The token: modelled in the process ----

TEST(HostPowerToken, OnlyTheCurrentProcessTokenOpensAndEachHandleClosesOnce)
{
    HostPower power;
    // Any handle other than the pseudo handle from self() counts as a foreign process and gives a
    // null token.
    EXPECT_EQ(power.openProcessToken(reinterpret_cast<HANDLE>(std::uintptr_t(0x44)), TOKEN_QUERY), nullptr);

    const HANDLE a = power.openProcessToken(self(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    const HANDLE b = power.openProcessToken(self(), TOKEN_QUERY);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each open yields a handle of its own, so closing a twice fails the second time while b stays
    // open.
    EXPECT_NE(a, b);
    EXPECT_TRUE(power.closeHandle(a));
    EXPECT_FALSE(power.closeHandle(a));
    EXPECT_FALSE(power.closeHandle(nullptr));
    EXPECT_TRUE(power.closeHandle(b));
}

// A null or empty system name means this machine, and the privilege name is matched without regard
// to case. A null name is simply not found.
TEST(HostPowerToken, KnowsTheShutdownPrivilegeOfThisMachineOnly)
{
    HostPower power;
    struct Case {
        const char* system;
        const char* name;
        bool found;
    } cases[] = {
        {nullptr, "SeShutdownPrivilege", true},
        {"", "seshutdownprivilege", true},
        {nullptr, "SeDebugPrivilege", false},
        {"OTHERPC", "SeShutdownPrivilege", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "NULL");
        // Starts from values no lookup gives, so that a failed lookup which wrote to the result
        // would show.
        LUID luid{0xbdbdbdbd, -1};
        EXPECT_EQ(power.lookupPrivilegeValue(c.system, c.name, luid), c.found);
        if (c.found) {
            EXPECT_EQ(luid.LowPart, HostPower::kShutdownPrivilege.LowPart);
            EXPECT_EQ(luid.HighPart, HostPower::kShutdownPrivilege.HighPart);
        } else {
            EXPECT_EQ(luid.LowPart, 0xbdbdbdbdu);  // untouched
            EXPECT_EQ(luid.HighPart, -1);
        }
    }
}

namespace {

// A request with a single entry: SE_PRIVILEGE_ENABLED as attributes turns the shutdown privilege
// on, 0 turns it off.
TOKEN_PRIVILEGES shutdownState(DWORD attributes)
{
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0] = {HostPower::kShutdownPrivilege, attributes};
    return tp;
}

}  // namespace

// The previous state lists what changed, as the system does; enabling twice changes nothing the second
// time. A buffer too small for it fails and changes nothing.
TEST(HostPowerToken, AdjustingKeepsTheStateAndReportsWhatChanged)
{
    HostPower power;
    const HANDLE token = power.openProcessToken(self(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    TOKEN_PRIVILEGES enable = shutdownState(SE_PRIVILEGE_ENABLED);
    TOKEN_PRIVILEGES previous;
    DWORD length = 0;

    // Filled with junk so that the values checked below can only come from the call.
    std::memset(&previous, 0xbd, sizeof previous);
    // 16 bytes is the exact size for one entry: 4 for the count, 8 for the LUID and 4 for the
    // attributes. The privilege starts out disabled, hence the previous attributes of 0.
    ASSERT_TRUE(power.adjustTokenPrivileges(token, false, &enable, 16, &previous, &length));
    EXPECT_TRUE(power.shutdownPrivilegeEnabled());
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(previous.PrivilegeCount, 1u);
    EXPECT_EQ(previous.Privileges[0].Luid.LowPart, HostPower::kShutdownPrivilege.LowPart);
    EXPECT_EQ(previous.Privileges[0].Attributes, 0u);

    // Already enabled, so the list of changes is empty and the length is that of the count alone,
    // 4 bytes.
    ASSERT_TRUE(power.adjustTokenPrivileges(token, false, &enable, 16, &previous, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(previous.PrivilegeCount, 0u);

    TOKEN_PRIVILEGES disable = shutdownState(0);
    // One byte short of the 16 that this real change has to report. The call fails, tells the size
    // needed and leaves the privilege on.
    EXPECT_FALSE(power.adjustTokenPrivileges(token, false, &disable, 15, &previous, &length));
    EXPECT_EQ(length, 16u);
    EXPECT_TRUE(power.shutdownPrivilegeEnabled());

    // No previous-state buffer is needed at all.
    ASSERT_TRUE(power.adjustTokenPrivileges(token, false, &disable, 0, nullptr, nullptr));
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());

    // A privilege the token does not hold is no failure.
    TOKEN_PRIVILEGES other = shutdownState(SE_PRIVILEGE_ENABLED);
    // The shutdown privilege was turned off just before, so a call that ignored the LUID would
    // turn it on and be caught below.
    other.Privileges[0].Luid = {20, 0};
    EXPECT_TRUE(power.adjustTokenPrivileges(token, false, &other, 16, &previous, &length));
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());

    // Turned on first, so that disabling everything has something to turn off. With that flag set
    // no list of privileges is needed, and null is passed.
    ASSERT_TRUE(power.adjustTokenPrivileges(token, false, &enable, 0, nullptr, nullptr));
    ASSERT_TRUE(power.adjustTokenPrivileges(token, true, nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());
    EXPECT_TRUE(power.closeHandle(token));
}

// Changing a privilege takes TOKEN_ADJUST_PRIVILEGES, and reporting the previous state takes
// TOKEN_QUERY as well. The access belongs to the handle, as given when it was opened.
TEST(HostPowerToken, AdjustingNeedsAnOpenTokenWithTheRightAccess)
{
    HostPower power;
    TOKEN_PRIVILEGES enable = shutdownState(SE_PRIVILEGE_ENABLED);
    TOKEN_PRIVILEGES previous{};
    DWORD length = 0;

    const HANDLE queryOnly = power.openProcessToken(self(), TOKEN_QUERY);
    EXPECT_FALSE(power.adjustTokenPrivileges(queryOnly, false, &enable, 16, &previous, &length));
    const HANDLE adjustOnly = power.openProcessToken(self(), TOKEN_ADJUST_PRIVILEGES);
    // The missing query right fails the whole call, not just the report: the privilege is still
    // off afterwards.
    EXPECT_FALSE(power.adjustTokenPrivileges(adjustOnly, false, &enable, 16, &previous, &length));
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());
    // The same handle succeeds once no previous state is asked for.
    EXPECT_TRUE(power.adjustTokenPrivileges(adjustOnly, false, &enable, 0, nullptr, nullptr));

    EXPECT_TRUE(power.closeHandle(adjustOnly));
    // The handle worked a moment ago, so only its closing can be the cause of this failure.
    EXPECT_FALSE(power.adjustTokenPrivileges(adjustOnly, false, &enable, 0, nullptr, nullptr));
    EXPECT_TRUE(power.closeHandle(queryOnly));
}

// ---- No system bus: every request is refused, at once ----

TEST(HostPowerNoBus, EveryRequestIsFalse)
{
    testing_machine::ensureGuiApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Points the system bus at a socket in a fresh folder where nothing listens. It is set before
    // any request, so none can go to the machine's own bus.
    const ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir.path() + "/no-bus").toStdString());
    HostPower power;
    for (UINT flags : {EWX_LOGOFF, EWX_SHUTDOWN, EWX_REBOOT, EWX_POWEROFF, EWX_REBOOT | EWX_FORCE})
        EXPECT_FALSE(power.exitWindows(flags)) << flags;
    EXPECT_FALSE(power.setSystemPowerState(true, false));
    EXPECT_FALSE(power.setSystemPowerState(false, true));
}

// ---- A private bus with our own login1 ----

namespace {

// What arrived, in order, as "Method(arguments)"; a method told to refuse answers with its error.
class CallLog {
public:
    // Drops the refusals along with the calls, so a case that needs a refusal must set it after
    // the reset.
    void reset()
    {
        QMutexLocker lock(&m_lock);
        m_calls.clear();
        m_refusals.clear();
    }
    // Holds for every later call of the method until reset(). The name must be the one passed to
    // arrive(), such as "Session.Terminate" for the session object.
    void refuse(const QString& method, const QString& error)
    {
        QMutexLocker lock(&m_lock);
        m_refusals[method] = error;
    }
    // Returns a copy made under the lock, which the caller can read while the service thread goes
    // on recording.
    QStringList calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }
    // Records the call; the error to answer with, or nothing.
    std::optional<QString> arrive(const QString& method, const QString& arguments)
    {
        QMutexLocker lock(&m_lock);
        // Recorded before the refusal is looked up, so refused calls appear in the log too.
        m_calls << method + "(" + arguments + ")";
        if (m_refusals.contains(method))
            return m_refusals[method];
        return std::nullopt;
    }

private:
    // The test's thread sets refusals and reads calls while the service thread records them. It is
    // mutable so that the const calls() can lock it.
    mutable QMutex m_lock;
    QStringList m_calls;
    QMap<QString, QString> m_refusals;
};

// Ties three places together: the manager hands this path out, the session object is registered at
// it, and the expected log-off calls contain it.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

// Qt exports the public slots under the interface named in Q_CLASSINFO, so slot names and argument
// types are the D-Bus signature and must match what the caller sends. QDBusContext supplies the
// error reply for the call being handled.
class FakeLogindManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogindManager(CallLog& log) : m_log(log) {}

public slots:
    void Reboot(bool interactive) { request("Reboot", interactive); }
    void PowerOff(bool interactive) { request("PowerOff", interactive); }
    void Halt(bool interactive) { request("Halt", interactive); }
    void Suspend(bool interactive) { request("Suspend", interactive); }
    void Hibernate(bool interactive) { request("Hibernate", interactive); }
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        answer("GetSessionByPID", QString::number(pid));
        // When the call was refused, the error reply has already gone out and Qt ignores this
        // return value.
        return QDBusObjectPath(kSessionPath);
    }
    // The quotes make an empty id visible in the log.
    void TerminateSession(const QString& id) { answer("TerminateSession", "\"" + id + "\""); }

private:
    void request(const char* method, bool interactive)
    {
        answer(method, interactive ? "true" : "false");
    }
    // Without a refusal nothing is sent here; Qt sends the normal reply when the slot returns.
    void answer(const QString& method, const QString& arguments)
    {
        if (const auto error = m_log.arrive(method, arguments))
            sendErrorReply(*error, "refused by the test");
    }
    // Held by reference, so the log must outlive this object; TearDownTestSuite() deletes it
    // afterwards.
    CallLog& m_log;
};

class FakeLogindSession : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeLogindSession(CallLog& log) : m_log(log) {}

public slots:
    void Terminate()
    {
        // Terminate takes no arguments, so the object path the message was sent to is logged
        // instead, which shows which session was meant.
        if (const auto error = m_log.arrive("Session.Terminate", message().path()))
            sendErrorReply(*error, "refused by the test");
    }

private:
    CallLog& m_log;
};

// Also one of the errors that turn a halt into a power-off, which is why ARefusedRequestIsFalse
// leaves the halt cases out.
const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";

}  // namespace

// One bus for the whole suite: a dbus-daemon of our own with a minimal configuration (no service
// activation, nothing else on it), and login1's two objects served from a thread of their own, since a
// request blocks the main thread until its answer comes.
class HostPowerBus : public ::testing::Test {
protected:
    // Any early return leaves s_address null, and SetUp() then skips or fails the test. The
    // address is stored last, so a non-null one means that the daemon, both objects and the
    // service name are in place.
    static void SetUpTestSuite()
    {
        testing_machine::ensureGuiApplication();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return;  // each test skips
        // Holds the configuration and the bus socket, so it has to stay until the daemon has
        // ended.
        s_dir = new QTemporaryDir;
        const QString config = s_dir->path() + "/bus.conf";
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The policy lets any client own any name, without which registering
        // org.freedesktop.login1 below would be denied.
        file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig>\n"
                    "  <type>session</type>\n"
                    "  <listen>unix:path=" + s_dir->path() + "/bus</listen>\n"
                    "  <policy context=\"default\">\n"
                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                    "    <allow eavesdrop=\"true\"/>\n"
                    "    <allow own=\"*\"/>\n"
                    "  </policy>\n"
                    "</busconfig>\n").toUtf8());
        // Writes the buffered text out before the daemon reads the file.
        file.close();

        s_daemon = new QProcess;
        // Passes the daemon's error messages on to the test's own stderr and keeps stdout readable
        // for the address.
        s_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With --nofork the started process is the daemon itself, so that killing it later ends
        // the bus. --print-address=1 writes the address to stdout.
        s_daemon->start(daemon, {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        if (!s_daemon->waitForStarted(10000))
            return;
        // Output may come in pieces, so this waits for a whole line. It gives up when 10 seconds
        // bring nothing new or the process ends.
        while (!s_daemon->canReadLine() && s_daemon->waitForReadyRead(10000)) {
        }
        const QString address = QString::fromUtf8(s_daemon->readLine()).trimmed();
        // Also catches the empty line read when the daemon printed nothing.
        if (!address.startsWith("unix:"))
            return;

        s_log = new CallLog;
        s_thread = new QThread;
        s_thread->start();
        s_manager = new FakeLogindManager(*s_log);
        s_session = new FakeLogindSession(*s_log);
        // Qt runs an exported slot in the thread its object lives in. Left in the main thread, the
        // objects could not answer while a request blocks it.
        s_manager->moveToThread(s_thread);
        s_session->moveToThread(s_thread);
        // The connection's name is how TearDownTestSuite() and ABusWithoutLogindRefusesEverything
        // find it again.
        QDBusConnection service = QDBusConnection::connectToBus(address, "fake-login1");
        // The service name is claimed last, so whoever sees it on the bus finds both objects
        // already there.
        if (!service.isConnected() ||
            !service.registerObject("/org/freedesktop/login1", s_manager, QDBusConnection::ExportAllSlots) ||
            !service.registerObject(kSessionPath, s_session, QDBusConnection::ExportAllSlots) ||
            !service.registerService("org.freedesktop.login1"))
            return;
        s_address = new std::string(address.toStdString());
    }

    // Takes things down from the outside in: the connection first so that no more calls arrive,
    // then the thread, then the objects that lived in it, and the log they refer to after them.
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus("fake-login1");
        // An early return in SetUpTestSuite() may have left any of these pointers null. The thread
        // must have finished before it is deleted, hence the wait.
        if (s_thread) {
            s_thread->quit();
            s_thread->wait();
        }
        delete s_manager;
        delete s_session;
        delete s_thread;
        delete s_log;
        // The daemon has to be gone before its folder is deleted below.
        if (s_daemon) {
            s_daemon->kill();
            s_daemon->waitForFinished(10000);
        }
        delete s_daemon;
        delete s_dir;
        delete s_address;
        // Cleared so that a repeated run of the suite in the same process starts afresh, and an
        // early return in its set-up leaves null, not a stale pointer.
        s_manager = nullptr;
        s_session = nullptr;
        s_thread = nullptr;
        s_log = nullptr;
        s_daemon = nullptr;
        s_dir = nullptr;
        s_address = nullptr;
    }

    // A missing daemon program skips the test, whereas one that is installed but did not come up
    // fails it.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        // Never let a request leave for the machine's own bus: without our bus there is no test.
        ASSERT_NE(s_address, nullptr) << "the private bus did not start";
        m_bus.emplace("DBUS_SYSTEM_BUS_ADDRESS", *s_address);
        // Removed so that the session the tests are run from cannot become the target of a
        // log-off.
        m_session.emplace("XDG_SESSION_ID", std::nullopt);
        ASSERT_STREQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), s_address->c_str());
        s_log->reset();
    }
    // Runs even when SetUp() skipped or failed, in which case the optionals may be empty and
    // reset() does nothing.
    void TearDown() override
    {
        m_session.reset();
        m_bus.reset();
    }

    CallLog& log() { return *s_log; }

    // Built with the fixture, before SetUp() sets the variables. The tests therefore depend on the
    // bus being looked up at the request and not at construction.
    HostPower power;

private:
    // Optional because the variables are to be set in SetUp() and restored in TearDown(), not with
    // the fixture's own construction and destruction.
    std::optional<ScopedEnv> m_bus;
    std::optional<ScopedEnv> m_session;

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QProcess* s_daemon = nullptr;
    static inline QThread* s_thread = nullptr;
    static inline CallLog* s_log = nullptr;
    static inline FakeLogindManager* s_manager = nullptr;
    static inline FakeLogindSession* s_session = nullptr;
    static inline std::string* s_address = nullptr;
};

namespace {

// One request and the exact calls it must cause, in order.
struct RequestCase {
    const char* name;
    std::function<bool(HostPower&)> request;
    QStringList calls;  // with %1 for this process's id
};

// The table fixes the precedence: restart wins over power off, power off wins over shut down, and
// shut down alone halts. Force never changes the calls. EWX_LOGOFF is 0, so a log-off is what
// remains when no other action flag is set.
std::vector<RequestCase> requestCases()
{
    // The flags are captured by value, because the request runs long after this helper has
    // returned.
    const auto exit = [](UINT flags) { return [flags](HostPower& p) { return p.exitWindows(flags); }; };
    const auto state = [](bool suspend, bool force) {
        return [=](HostPower& p) { return p.setSystemPowerState(suspend, force); };
    };
    // Logging off takes two steps: ask the manager for the session of this process, then terminate
    // the object at the path it returned.
    const QStringList logOff = {"GetSessionByPID(%1)", "Session.Terminate(" + kSessionPath + ")"};
    return {
        {"log off", exit(EWX_LOGOFF), logOff},
        {"log off, force", exit(EWX_LOGOFF | EWX_FORCE), logOff},
        {"shut down", exit(EWX_SHUTDOWN), {"Halt(false)"}},
        {"shut down, force", exit(EWX_SHUTDOWN | EWX_FORCE), {"Halt(false)"}},
        {"power off alone", exit(EWX_POWEROFF), {"PowerOff(false)"}},
        {"shut down, power off", exit(EWX_SHUTDOWN | EWX_POWEROFF), {"PowerOff(false)"}},
        {"shut down, power off, force", exit(EWX_SHUTDOWN | EWX_POWEROFF | EWX_FORCE), {"PowerOff(false)"}},
        {"power off, force", exit(EWX_POWEROFF | EWX_FORCE), {"PowerOff(false)"}},
        {"restart", exit(EWX_REBOOT), {"Reboot(false)"}},
        {"restart, force", exit(EWX_REBOOT | EWX_FORCE), {"Reboot(false)"}},
        {"restart, power off", exit(EWX_REBOOT | EWX_POWEROFF), {"Reboot(false)"}},
        {"restart, power off, force", exit(EWX_REBOOT | EWX_POWEROFF | EWX_FORCE), {"Reboot(false)"}},
        {"suspend", state(true, false), {"Suspend(false)"}},
        {"suspend, force", state(true, true), {"Suspend(false)"}},
        {"hibernate", state(false, false), {"Hibernate(false)"}},
        {"hibernate, force", state(false, true), {"Hibernate(false)"}},
    };
}

// Works on its own copy, so the table keeps its markers. For process 4321, "GetSessionByPID(%1)"
// becomes "GetSessionByPID(4321)"; entries without a marker stay as they are.
QStringList withPid(QStringList calls)
{
    for (QString& c : calls)
        c.replace("%1", QString::number(getpid()));
    return calls;
}

}  // namespace

TEST_F(HostPowerBus, EachRequestCallsItsOneMethodWithoutPrompting)
{
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        log().reset();
        EXPECT_TRUE(c.request(power));
        // Comparing the whole list also catches extra calls, and the "false" in each entry shows
        // that no interactive prompt was allowed.
        EXPECT_EQ(log().calls(), withPid(c.calls));
    }
}

// logind's refusal of the request that does the work ends in false.
TEST_F(HostPowerBus, ARefusedRequestIsFalse)
{
    for (const RequestCase& c : requestCases()) {
        if (c.calls.last() == "Halt(false)")
            continue;  // a refused halt has its own test
        SCOPED_TRACE(c.name);
        log().reset();
        // Takes the method's name off the last expected call: "PowerOff(false)" gives "PowerOff".
        // For a log-off that is "Session.Terminate", so the session lookup before it still
        // succeeds.
        log().refuse(c.calls.last().section('(', 0, 0), kAccessDenied);
        EXPECT_FALSE(c.request(power));
        EXPECT_EQ(log().calls(), withPid(c.calls));
    }
}

// A halt that is not offered to this caller becomes a power-off; a halt refused for another reason
// (a shut down under way, say) does not.
TEST_F(HostPowerBus, AHaltThatIsNotOfferedBecomesAPowerOff)
{
    // A null powerOffError means that the power-off is accepted, and the result is then true if it
    // was tried at all.
    struct Case {
        const char* haltError;
        const char* powerOffError;
        bool result;
        QStringList calls;
    } cases[] = {
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", nullptr, true,
         {"Halt(false)", "PowerOff(false)"}},
        {"org.freedesktop.DBus.Error.AccessDenied", nullptr, true, {"Halt(false)", "PowerOff(false)"}},
        {"org.freedesktop.DBus.Error.UnknownMethod", nullptr, true, {"Halt(false)", "PowerOff(false)"}},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
         "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", false, {"Halt(false)", "PowerOff(false)"}},
        {"org.freedesktop.login1.OperationInProgress", nullptr, false, {"Halt(false)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.haltError);
        // Also clears the PowerOff refusal of an earlier case, which would otherwise carry over.
        log().reset();
        log().refuse("Halt", c.haltError);
        if (c.powerOffError)
            log().refuse("PowerOff", c.powerOffError);
        EXPECT_EQ(power.exitWindows(EWX_SHUTDOWN), c.result);
        EXPECT_EQ(log().calls(), c.calls);
    }
}

// A process outside any session ends the session it was started for; with none known, nothing ends.
TEST_F(HostPowerBus, LogOffOutsideASessionEndsTheSessionOfTheEnvironment)
{
    // SetUp() removed XDG_SESSION_ID, so after the failed lookup there is no session to fall back
    // on and the log ends there.
    log().refuse("GetSessionByPID", "org.freedesktop.login1.NoSessionForPID");
    EXPECT_FALSE(power.exitWindows(EWX_LOGOFF));
    EXPECT_EQ(log().calls(), withPid({"GetSessionByPID(%1)"}));

    // Ends with the test body, before TearDown(), so the two objects for this variable restore it
    // in the right order.
    const ScopedEnv session("XDG_SESSION_ID", "7");
    log().reset();
    // The reset dropped this refusal, so it has to be set again.
    log().refuse("GetSessionByPID", "org.freedesktop.login1.NoSessionForPID");
    EXPECT_TRUE(power.exitWindows(EWX_LOGOFF));
    EXPECT_EQ(log().calls(), withPid({"GetSessionByPID(%1)", "TerminateSession(\"7\")"}));

    // Added without a reset: the lookup is still refused, and now the fallback is refused as well.
    log().refuse("TerminateSession", kAccessDenied);
    EXPECT_FALSE(power.exitWindows(EWX_LOGOFF | EWX_FORCE));
}

// A bus without logind on it refuses everything.
TEST_F(HostPowerBus, ABusWithoutLogindRefusesEverything)
{
    // Refers to the connection opened in SetUpTestSuite() by its name; it does not open a new one.
    QDBusConnection service("fake-login1");
    // Gives up the name only. The connection and both objects stay, but a request addressed to the
    // name no longer reaches them.
    ASSERT_TRUE(service.unregisterService("org.freedesktop.login1"));
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.request(power));
    }
    EXPECT_TRUE(log().calls().isEmpty());
    // The bus is shared by the whole suite, so the name must be back for whichever test runs next.
    ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
}

#include "PowerTest.moc"
