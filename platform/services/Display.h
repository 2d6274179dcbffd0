// The screen as the programs see it: where the mouse pointer is, and the sizes of the standard
// elements (icons, menu items) that the system metrics report.
#pragma once

#include "win32/WinTypes.h"

namespace platform {

class Display {
public:
    virtual ~Display() = default;
    // The mouse pointer's position in screen pixels. False when it cannot be read (`pos` is then left
    // as it was).
    virtual bool cursorPos(POINT& pos) = 0;
    // The metric of this GetSystemMetrics index (SM_CXICON, SM_CYMENUSIZE, ...), in pixels; 0 for an
    // index the display does not know, as the platform answers.
    virtual int metric(int index) = 0;
};

}  // namespace platform
