// The notification area on the desktop, through QSystemTrayIcon: a StatusNotifierItem where the
// desktop runs a watcher for them, an XEmbed tray icon otherwise. The mouse activity on an icon is
// posted to its window as the callback messages a Windows shell sends. Where there is no notification
// area (no tray on the display, or Qt's offscreen platform) every icon is refused, and standard error
// says so once; a refused icon is kept, follows later changes, and is shown when a tray appears (as
// programs add theirs again when the taskbar is made anew). A tray that goes and comes back gets its
// icons again through Qt.
//
// Each image is handed over drawn for every size panels show icons at, and is on screen when the call
// returns, even while the program then holds its event loop: an XEmbed icon window is painted and the
// display connection flushed; a StatusNotifierItem's NewIcon signal has reached the bus.
#pragma once

#include "services/NotificationArea.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTimer;

namespace platform::host {

class TrayMouseFilter;

class HostNotificationArea : public NotificationArea {
public:
    // Touches nothing of Qt until the first icon is added (the Qt application comes later).
    HostNotificationArea();
    ~HostNotificationArea() override;  // takes every icon out

    bool add(const NotifyIcon& icon) override;
    bool modify(const NotifyIcon& icon) override;
    bool remove(const NotifyIcon& icon) override;

    // Whether icons can be shown now: a widget application on a display with a tray.
    static bool available();
    // Whether a tray may still come: a widget application on a real display.
    static bool mayComeLater();

private:
    struct Icon;
    using Key = std::pair<HWND, UINT>;
    static void apply(Icon& icon, const NotifyIcon& data);
    // Shows a kept icon on the tray that is now there.
    void show(Icon& icon);
    // Shows the kept icons once a tray is there; checked every second while an icon waits.
    void showWaiting();
    // Posts the mouse messages to the icon's window as its callback message.
    static void report(const Icon& icon, const std::vector<UINT>& mouseMessages);
    void drop(std::unique_ptr<Icon> icon);

    std::map<Key, std::unique_ptr<Icon>> m_icons;
    std::unique_ptr<TrayMouseFilter> m_filter;
    std::unique_ptr<QTimer> m_waiting;
    bool m_toldNoArea = false;
};

}  // namespace platform::host
