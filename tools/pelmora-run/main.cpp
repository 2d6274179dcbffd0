// pelmora-run: the log-on step of the shell the programs come from. Started once per session by the
// desktop's autostart entry, it starts every program named under the Run keys (the machine's, then the
// user's), each as WinExec starts a command line: the Windows path mapped to the host's, a missing
// ".exe" dropped, no shell, in the program's own folder, in a session of its own so that it outlives
// this runner. The Manager's autostart box writes and deletes the machine's "Pelmora" entry; this is
// what makes that box start the tray monitor at the next log-on.
//
// As the shell runs these entries once its taskbar is up, the runner waits (at most half a minute) for
// the desktop's notification area when the session has a display: a tray monitor started before its
// panel would find no place for its icon. It waits for what the tray monitor needs: a StatusNotifierItem
// watcher on the session bus with a panel registered as its host, or an XEmbed tray on the X display;
// the runner checks every 200 ms.
//
// It starts nothing that another user could have placed: a program whose file or folders someone but
// the user and root can write is skipped, and a prefix that another user owns or can write, or that
// lies in a folder they can write, is refused whole.
//
// The programs it starts find PELMORA_STARTED_AT_LOGON=1 in their environment.
//
// Whatever goes wrong (no settings store yet, a damaged one, a prefix or store of another user, no Run
// key, a value that is no command line, a program that is not there) is one line on standard error, and
// the runner still ends with 0: a log-on is never held up or reported as failed because of an entry.
#include "Machine.h"
#include "Prefix.h"
#include "TrustedStart.h"
#include "host/CommandLine.h"
#include "host/ProcessStarter.h"
#include "host/StatusNotifierHost.h"
#include "host/XembedTray.h"
#include "host/Registry.h"
#include "win32/Process.h"
#include "win32/Registry.h"
#include "win32/Trace.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr char Program[] = "pelmora-run";
constexpr char RunPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

void say(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
}

bool set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Waits until the session's notification area is up, or the time is over (said once).
void waitForNotificationArea(std::chrono::milliseconds limit)
{
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return;
    int screen = 0;
    xcb_connection_t* x = set("DISPLAY") ? xcb_connect(nullptr, &screen) : nullptr;
    if (x && xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        x = nullptr;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (platform::host::statusNotifierHostRegistered(bus, 200))
            break;
        if (x && platform::host::xembedTrayPresent(x, screen))
            break;
        if (std::chrono::steady_clock::now() >= until) {
            say("no notification area after " + std::to_string(limit.count() / 1000) +
                " s; starting the programs all the same");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (x)
        xcb_disconnect(x);
}

// One entry of a Run key: its name as shown ("HKEY_...\\Run \"Pelmora\""), and its command line, or
// why it is none.
struct Entry {
    std::string name;
    std::string commandLine;
    std::string problem;
};

// The entries of one Run key, in the key's order; none when the key is not there.
std::vector<Entry> readKey(HKEY root, const char* rootName)
{
    const std::string keyName = std::string(rootName) + "\\" + RunPath;
    std::vector<Entry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, RunPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entries;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        std::vector<BYTE> data(65536);
        DWORD dataSize = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data.data(), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {
            entries.push_back({keyName, {}, "an entry too long for a command line; not started"});
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            entries.push_back({keyName, {}, "the key could not be read (error " + std::to_string(rc) + ")"});
            break;
        }
        Entry entry{keyName + " \"" + std::string(name, nameSize) + "\"", {}, {}};
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            entry.problem = "is not a command line (not a string); not started";
        } else {
            // The text ends at its first NUL, as a string value's does; an expandable one is taken literally.
            entry.commandLine.assign(reinterpret_cast<const char*>(data.data()), dataSize);
            entry.commandLine = entry.commandLine.substr(0, entry.commandLine.find('\0'));
            if (entry.commandLine.empty())
                entry.problem = "is empty; not started";
        }
        entries.push_back(entry);
    }
    RegCloseKey(key);
    return entries;
}

void start(const Entry& entry, logon::TrustedStarter& starter)
{
    if (!entry.problem.empty()) {
        say(entry.name + " " + entry.problem);
        return;
    }
    const UINT result = WinExec(entry.commandLine.c_str(), SW_SHOWNORMAL);
    const std::string refusal = starter.takeRefusal();
    if (result > 31)
        return;
    if (!refusal.empty())
        say(entry.name + ": " + entry.commandLine + ": " + refusal +
            ": another user could have placed it; not started");
    else
        say(entry.name + ": " + entry.commandLine + ": " +
            (result == ERROR_PATH_NOT_FOUND ? "the path is not a Windows path this machine knows"
                                            : "no such program, or it cannot be started"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (auto code = platform::host::takeNoArguments(
            argc, argv, Program,
            "Starts the programs named under HKLM and HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, "
            "as the log-on of a session does."))
        return *code;

    QCoreApplication application(argc, argv);  // for the session bus
    platform::trace::configure();
    const platform::Prefix prefix(platform::Prefix::defaultLocation());
    std::string error;
    // A prefix or store of another user is refused as the programs refuse it: its owner could name
    // anything to be started in this session.
    if (!prefix.isUsersOwn(error)) {
        say(error + "; nothing started");
        return 0;
    }
    // So is one that another user can write, or lies in a folder another user can write: its folder
    // could be swapped for one of theirs while the runner waits.
    if (auto problem = logon::prefixOpenToOthers(prefix, ::geteuid())) {
        say("The prefix " + prefix.root().string() + " is open to other users: " + *problem +
            "; the programs keep their settings only in a folder of your own (set PELMORA_PREFIX to one); "
            "nothing started");
        return 0;
    }
    // A user who never ran the programs has no store: nothing to start, and nothing is made for it.
    std::error_code ec;
    if (!std::filesystem::exists(prefix.registryFile(), ec)) {
        say("no settings store at " + prefix.registryFile().string() + "; nothing to start");
        return 0;
    }
    const auto store = platform::host::SqliteRegistry::open(prefix.registryFile(), error);
    if (!store) {
        say(error + "; nothing started");
        return 0;
    }
    platform::host::HostProcessStarter processes;
    logon::TrustedStarter trusted(processes, ::geteuid());
    platform::setCurrentPrefix(prefix);
    platform::Machine machine;
    machine.registry = store.get();
    machine.processes = &trusted;
    platform::installMachine(machine);

    std::vector<Entry> entries = readKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE");
    for (Entry& entry : readKey(HKEY_CURRENT_USER, "HKEY_CURRENT_USER"))
        entries.push_back(std::move(entry));
    if (entries.empty())
        say("no entries under the Run keys; nothing to start");
    else
        waitForNotificationArea(std::chrono::seconds(30));
    // The programs learn that the log-on started them, not their user: the tray monitor then keeps
    // quiet about a desktop without a notification area (the user did not just ask for its icon).
    setenv("PELMORA_STARTED_AT_LOGON", "1", 1);
    for (const Entry& entry : entries)
        start(entry, trusted);

    platform::installMachine(platform::Machine{});
    return 0;
}
