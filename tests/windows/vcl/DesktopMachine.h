// The machine of the native backend's tests: the real Windows desktop's windows list, notification
// area and display, and nothing else.
#pragma once

#include "Machine.h"
#include "host/windows/Desktop.h"

namespace testing_windows {

class DesktopMachine {
public:
    DesktopMachine()
    {
        platform::Machine m;
        m_desktop.install(m);
        platform::installMachine(m);
    }
    ~DesktopMachine() { platform::installMachine(platform::Machine{}); }
    DesktopMachine(const DesktopMachine&) = delete;
    DesktopMachine& operator=(const DesktopMachine&) = delete;

private:
    platform::host::DesktopServices m_desktop;
};

}  // namespace testing_windows
