// The real machine on Windows: opens the per-user prefix, makes the Windows services over the real API
// and installs them, with the desktop's (windows, notification area, display) from DesktopServices.
#include "host/HostMachine.h"

#include "host/Provision.h"
#include "host/Sound.h"
#include "host/windows/Clipboard.h"
#include "host/windows/Desktop.h"
#include "host/windows/Dialogs.h"
#include "host/windows/PerformanceData.h"
#include "host/windows/Power.h"
#include "host/windows/ProcessList.h"
#include "host/windows/ProcessStarter.h"
#include "host/windows/ProfileFiles.h"
#include "host/windows/Registry.h"
#include "host/windows/System.h"
#include "host/windows/VirtualMemory.h"
#include "win32/Trace.h"

namespace platform::host {

// The order matters: virtualMemory is given the address of memory, so memory is declared first
// and, as members are destroyed in reverse, outlives it.
struct HostMachine::Services {
    WindowsRegistry registry;
    WindowsProfileFiles profiles;
    WindowsMemoryInfo memory{WindowsMemoryInfo::fixedFigures()};
    WindowsClock clock;
    WindowsVersion version;
    WindowsDialogs dialogs;
    WindowsPerformanceData performanceData;
    WindowsVirtualMemory virtualMemory{&memory};
    WindowsClipboard clipboard;
    WindowsPower power;
    WindowsProcessStarter processes;
    WindowsProcessList processList;
    DesktopServices desktop;
};

HostMachine::HostMachine() = default;

HostMachine::~HostMachine()
{
    // The installed machine holds plain pointers into m_services, so an empty one replaces it
    // before the member is destroyed. Without a successful start there are no services and nothing
    // is replaced.
    if (m_services)
        installMachine(Machine{});
}

bool HostMachine::start(std::string& error)
{
    trace::configure();
    const Prefix prefix(Prefix::defaultLocation());
    // A prefix that cannot be made ends the start here, with the reason in `error` and no service
    // made or installed.
    if (!prefix.ensure(error))
        return false;

    auto services = std::make_unique<Services>();
    provisionRegistry(services->registry);

    setCurrentPrefix(prefix);
    Machine m;
    m.registry = &services->registry;
    m.profiles = &services->profiles;
    m.memory = &services->memory;
    m.clock = &services->clock;
    m.version = &services->version;
    m.dialogs = &services->dialogs;
    m.performanceData = &services->performanceData;
    m.virtualMemory = &services->virtualMemory;
    m.clipboard = &services->clipboard;
    m.power = &services->power;
    m.processes = &services->processes;
    m.processList = &services->processList;
    // Fills in the three pointers not set above, so it comes before the install.
    services->desktop.install(m);
    installMachine(m);
    // Only ownership moves; the services stay at the same address, so the pointers installed just
    // above remain good.
    m_services = std::move(services);
    return true;
}

}  // namespace platform::host
