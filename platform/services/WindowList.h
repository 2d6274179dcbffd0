// Top-level windows by class name and caption, across the processes of the user's prefix.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <string_view>

namespace platform {

// A registration lasts until it is removed or its process ends (also by a crash or a kill).
class WindowList {
public:
    virtual ~WindowList() = default;
    // Registers a top-level window, hidden or shown; returns its handle, or nullptr when the
    // registration cannot be made.
    virtual HWND add(std::string_view className, std::string_view caption) = 0;
    virtual void setCaption(HWND window, std::string_view caption) = 0;
    virtual void remove(HWND window) = 0;
    // A window of this process or another with exactly this class and caption, or nullptr. A view
    // without data (std::string_view{}, as from a null pointer) matches any class or caption.
    virtual HWND find(std::string_view className, std::string_view caption) = 0;
};

}  // namespace platform
