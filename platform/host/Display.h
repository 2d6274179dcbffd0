// The screen on the desktop: the pointer from Qt, the standard sizes from the desktop's style.
#pragma once

#include "services/Display.h"

namespace platform::host {

class HostDisplay : public Display {
public:
    bool cursorPos(POINT& pos) override;
    // SM_CXICON/SM_CYICON 32, SM_CXSMICON/SM_CYSMICON 16, the screen's size, and SM_CYMENUSIZE: the
    // height of one item of a popup menu as Qt draws it, measured once.
    int metric(int index) override;

private:
    int m_menuItemHeight = 0;
};

}  // namespace platform::host
