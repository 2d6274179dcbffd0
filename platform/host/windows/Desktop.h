// The Windows desktop's services: real top-level windows (so that another process finds the program's
// form with FindWindowA), the real notification area (Shell_NotifyIconA), the mouse pointer and the
// system metrics. The host machine owns one and installs it with the rest of its services.
#pragma once

#include <memory>

namespace platform {
struct Machine;
}

namespace platform::host {

class DesktopServices {
public:
    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // Sets the machine's windows, notificationArea and display services to this object's.
    void install(Machine& machine);

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

}  // namespace platform::host
