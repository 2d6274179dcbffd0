// The screen on the desktop: the pointer from Qt, the standard sizes from the desktop's style.
#pragma once

#include "services/Display.h"

#include <cstdint>

namespace platform::host {

class HostDisplay : public Display {
public:
    // The pointer as Qt knows it; for a short while after a notification-area host has passed the
    // position of a click on an icon (a StatusNotifierItem host does), that position instead: the host
    // knows where the click was even where the pointer is not ours to read (Wayland).
    bool cursorPos(POINT& pos) override;
    // Notes the position a notification-area host passed with a click, at `timeMs` (steady clock).
    static void notePointerFromHost(int x, int y, std::uint64_t timeMs);
    // SM_CXICON/SM_CYICON 32, SM_CXSMICON/SM_CYSMICON 16, the screen's size, and SM_CYMENUSIZE: the
    // height of one item of a popup menu as Qt draws it, measured once.
    int metric(int index) override;

private:
    int m_menuItemHeight = 0;
};

}  // namespace platform::host
