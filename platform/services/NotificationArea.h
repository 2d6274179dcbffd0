// The taskbar's notification area: icons with a hint, each owned by a window of this process that
// receives the mouse activity on it as callback messages.
#pragma once

#include "win32/WinTypes.h"

#include <string>

namespace platform {

// One icon as the shell knows it. `flags` (NIF_MESSAGE, NIF_ICON, NIF_TIP) says which of
// `callbackMessage`, `icon` and `tip` are meant; the others are left as they were.
struct NotifyIcon {
    HWND window = nullptr;
    UINT id = 0;
    UINT flags = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;  // at most 63 characters
};

// Mouse activity on an icon reaches its window as the messages a Windows shell sends: the callback
// message, with the icon's id in wParam and the mouse message (WM_LBUTTONDOWN, ...) in lParam, posted
// in the order down, up, double-click, up for a double click.
class NotificationArea {
public:
    virtual ~NotificationArea() = default;
    // Puts the icon (window, id) into the area. False when the area refuses it: there is no
    // notification area on this desktop, or the icon is there already.
    virtual bool add(const NotifyIcon& icon) = 0;
    // Changes the parts of an icon that `icon.flags` names. False for an icon the area does not hold.
    virtual bool modify(const NotifyIcon& icon) = 0;
    // Takes the icon (icon.window, icon.id) out of the area; the rest of the record does not matter.
    // False for an icon the area does not hold.
    virtual bool remove(const NotifyIcon& icon) = 0;
    // Answers what the desktop's panels asked about the icons (a panel fetching a new image) while the
    // program holds its message loop, and nothing else: no input is handled, no timer fires, no handler
    // runs. For work that holds the loop for long, between its steps. Nothing to do for a shell that
    // holds the images itself.
    virtual void answerPanels() {}
};

}  // namespace platform
