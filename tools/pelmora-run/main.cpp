// pelmora-run: the log-on step of the shell the programs come from. Started once per session by the
// desktop's autostart entry, it starts every program named under the Run keys (the machine's, then the
// user's), each as WinExec starts a command line: the Windows path mapped to the host's, a missing
// ".exe" dropped, no shell, in the program's own folder, in a session of its own so that it outlives
// this runner. The Manager's autostart box writes and deletes the machine's "Pelmora" entry; this is
// what makes that box start the tray monitor at the next log-on.
//
// Whatever goes wrong (no settings store yet, a damaged one, no Run key, a value that is no command
// line, a program that is not there) is one line on standard error, and the runner still ends with 0:
// a log-on is never held up or reported as failed because of an entry.
#include "Machine.h"
#include "Prefix.h"
#include "host/CommandLine.h"
#include "host/ProcessStarter.h"
#include "host/Registry.h"
#include "win32/Process.h"
#include "win32/Registry.h"
#include "win32/Trace.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char Program[] = "pelmora-run";
constexpr char RunPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

void say(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
}

// Starts every string value of one Run key; the number of entries it found.
int runKey(HKEY root, const char* rootName)
{
    const std::string keyName = std::string(rootName) + "\\" + RunPath;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, RunPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    int entries = 0;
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
            ++entries;
            say(keyName + ": an entry too long for a command line; not started");
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            say(keyName + ": the key could not be read (error " + std::to_string(rc) + ")");
            break;
        }
        ++entries;
        const std::string entry = keyName + " \"" + std::string(name, nameSize) + "\"";
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            say(entry + " is not a command line (not a string); not started");
            continue;
        }
        // The text ends at its first NUL, as a string value's does; an expandable one is taken literally.
        std::string commandLine(reinterpret_cast<const char*>(data.data()), dataSize);
        commandLine = commandLine.substr(0, commandLine.find('\0'));
        if (commandLine.empty()) {
            say(entry + " is empty; not started");
            continue;
        }
        const UINT result = WinExec(commandLine.c_str(), SW_SHOWNORMAL);
        if (result <= 31)
            say(entry + ": " + commandLine + ": " +
                (result == ERROR_PATH_NOT_FOUND ? "the path is not a Windows path this machine knows"
                                                : "no such program, or it cannot be started"));
    }
    RegCloseKey(key);
    return entries;
}

}  // namespace

int main(int argc, char** argv)
{
    if (auto code = platform::host::takeNoArguments(
            argc, argv, Program,
            "Starts the programs named under HKLM and HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, "
            "as the log-on of a session does."))
        return *code;

    platform::trace::configure();
    const platform::Prefix prefix(platform::Prefix::defaultLocation());
    // A user who never ran the programs has no store: nothing to start, and nothing is made for it.
    std::error_code ec;
    if (!std::filesystem::exists(prefix.registryFile(), ec)) {
        say("no settings store at " + prefix.registryFile().string() + "; nothing to start");
        return 0;
    }
    std::string error;
    const auto store = platform::host::SqliteRegistry::open(prefix.registryFile(), error);
    if (!store) {
        say(error + "; nothing started");
        return 0;
    }
    platform::host::HostProcessStarter processes;
    platform::setCurrentPrefix(prefix);
    platform::Machine machine;
    machine.registry = store.get();
    machine.processes = &processes;
    platform::installMachine(machine);

    const int entries =
        runKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE") + runKey(HKEY_CURRENT_USER, "HKEY_CURRENT_USER");
    if (entries == 0)
        say("no entries under the Run keys; nothing to start");

    platform::installMachine(platform::Machine{});
    return 0;
}
