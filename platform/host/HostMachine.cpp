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

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::host {

void chooseQtPlatform()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!chosen || !*chosen))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void enterProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.has_parent_path())
        std::filesystem::current_path(self.parent_path(), ec);
}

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

HostMachine::HostMachine() = default;

HostMachine::~HostMachine()
{
    if (m_services)
        installMachine(Machine{});
}

bool HostMachine::start(std::string& error)
{
    trace::configure();
    const Prefix prefix(Prefix::defaultLocation());
    if (!prefix.ensure(error))
        return false;

    auto services = std::make_unique<Services>();
    services->registry = SqliteRegistry::open(prefix.registryFile(), error);
    if (!services->registry)
        return false;
    provisionRegistry(*services->registry);
    services->memory = std::make_unique<HostMemoryInfo>(HostMemoryInfo::procDir());
    services->windows = std::make_unique<HostWindowList>(prefix.runDir());
    services->performanceData = std::make_unique<HostPerformanceData>(HostMemoryInfo::procDir());
    services->virtualMemory = std::make_unique<HostVirtualMemory>(services->memory.get());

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
    m_services = std::move(services);
    return true;
}

}  // namespace platform::host
