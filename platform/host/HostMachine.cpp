/*
 * Prepares the process and then builds the set of services the program runs on. Two free functions
 * set the Qt platform variable and the current directory. The start method then works through
 * steps that can each refuse with a message: prefix, file permissions, opening the store. Only
 * after the last of them are the services wired into a Machine of plain pointers and installed.
 * The HostMachine object keeps those services alive and takes the Machine out again before they
 * are freed.
 */
#include "host/HostMachine.h"

#include "host/Clipboard.h"
#include "host/Clock.h"
#include "host/Dialogs.h"
#include "host/Display.h"
#include "host/Memory.h"
#include "host/NotificationArea.h"
#include "host/PerformanceData.h"
#include "host/Power.h"
#include "host/ProcessList.h"
#include "host/ProcessStarter.h"
#include "host/ProfileFiles.h"
#include "host/Provision.h"
#include "host/Registry.h"
#include "host/Version.h"
#include "host/VirtualMemory.h"
#include "host/WindowList.h"
#include "win32/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {

void chooseQtPlatform()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // An empty variable counts as unset, which is also why setenv overwrites. A platform the user
    // chose is kept, even without a display.
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!chosen || !*chosen))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void enterProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read or the change of folder fails, the error stays in `ec` and the
    // program carries on where it was.
    if (!ec && self.has_parent_path())
        std::filesystem::current_path(self.parent_path(), ec);
}

namespace {

// "owner root, mode 0444"
std::string ownerAndMode(const struct stat& st)
{
    // A user id without a passwd entry gives null, and the bare number is shown instead.
    const passwd* pw = ::getpwuid(st.st_uid);
    char mode[8];
    // The mask drops the file type bits: 0100444 prints as 0444. Four octal digits and the
    // terminator fit the buffer.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "owner " + (pw ? std::string(pw->pw_name) : std::to_string(st.st_uid)) + ", mode " + mode;
}

}  // namespace

bool storeIsUsable(const std::filesystem::path& store, std::string& error)
{
    const std::string name = store.string();
    const std::string afresh = " To start afresh, move " + name +
                               " and its -wal and -shm files aside; a new store is made at the next start.";
    // The first file that fails decides the message; the ones after it are not looked at.
    for (const std::string& file : {name, name + "-wal", name + "-shm"}) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // not there yet (made on opening), or not a file: the store's own checks answer
        // Both tests count: for root, access() can succeed on a file of mode 0000, and the mode
        // bits then still refuse it.
        const bool readable = ::access(file.c_str(), R_OK) == 0 && (st.st_mode & 0444) != 0;
        // A file that nobody may write is read-only to root as well, as the read-only attribute is.
        const bool writable = ::access(file.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
        if (readable && writable)
            continue;
        const std::string what =
            file == name ? "The settings store " + file : "The settings store's journal " + file;
        // At least one of the two is false here, so the last text means both are.
        const char* cannot = readable ? " cannot be written" : writable ? " cannot be read" : " cannot be read or written";
        error = what + cannot + ": check the file's owner and mode (" + ownerAndMode(st) + ").";
        // Exporting has to read the settings, so this advice is given only for a file that can be
        // read.
        if (readable)
            // The key in single quotes, so that the command works as pasted into a shell.
            error += " To keep the settings, save them with pelmora-reg export 'HKCU\\Software\\Pelmora' "
                     "settings.reg first and load them into the new store with pelmora-reg import "
                     "settings.reg.";
        error += afresh;
        return false;
    }
    return true;
}

// Owns every service the installed Machine points to. Members are destroyed in reverse order, so
// virtualMemory, which holds a pointer to memory, must stay declared after it.
struct HostMachine::Services {
    std::unique_ptr<SqliteRegistry> registry;
    HostProfileFiles profiles;
    std::unique_ptr<HostMemoryInfo> memory;
    HostClock clock;
    HostVersion version;
    std::unique_ptr<HostWindowList> windows;
    HostDialogs dialogs;
    std::unique_ptr<HostPerformanceData> performanceData;
    std::unique_ptr<HostVirtualMemory> virtualMemory;
    HostClipboard clipboard;
    HostNotificationArea notificationArea;
    HostPower power;
    HostProcessStarter processes;
    HostDisplay display;
    HostProcessList processList;
};

// Defined here, where Services is a complete type, as the unique_ptr to it requires.
HostMachine::HostMachine() = default;

HostMachine::~HostMachine()
{
    // m_services is set only by a start that succeeded. The empty Machine goes in first, since the
    // members are freed after this body and the old pointers would then dangle.
    if (m_services)
        installMachine(Machine{});
}

bool HostMachine::start(std::string& error)
{
    trace::configure();
    const Prefix prefix(Prefix::defaultLocation());
    if (!prefix.ensure(error))
        return false;

    if (!storeIsUsable(prefix.registryFile(), error))
        return false;
    auto services = std::make_unique<Services>();
    services->registry = SqliteRegistry::open(prefix.registryFile(), error);
    // The advice is appended, so whatever open() wrote to `error` stays in front of it.
    if (!services->registry) {
        // A damaged store (or one that cannot be opened for another reason) is left as it is.
        error += " To start afresh, move " + prefix.registryFile().string() +
                 " and its -wal and -shm files aside; a new store is made at the next start.";
        return false;
    }
    // Done on each start, before the registry is installed for the program to use.
    provisionRegistry(*services->registry);
    services->memory = std::make_unique<HostMemoryInfo>(HostMemoryInfo::procDir());
    services->windows = std::make_unique<HostWindowList>(prefix.runDir());
    services->performanceData = std::make_unique<HostPerformanceData>(HostMemoryInfo::procDir());
    services->virtualMemory = std::make_unique<HostVirtualMemory>(services->memory.get());

    // No step from here on returns false, so a refused start has set neither the current prefix
    // nor the machine.
    setCurrentPrefix(prefix);
    Machine m;
    m.registry = services->registry.get();
    m.profiles = &services->profiles;
    m.memory = services->memory.get();
    m.clock = &services->clock;
    m.version = &services->version;
    m.windows = services->windows.get();
    m.dialogs = &services->dialogs;
    m.performanceData = services->performanceData.get();
    m.virtualMemory = services->virtualMemory.get();
    m.clipboard = &services->clipboard;
    m.notificationArea = &services->notificationArea;
    m.power = &services->power;
    m.processes = &services->processes;
    m.display = &services->display;
    m.processList = &services->processList;
    installMachine(m);
    // Moving the unique_ptr leaves the Services object where it is, so the pointers just installed
    // stay valid.
    m_services = std::move(services);
    return true;
}

}  // namespace platform::host
