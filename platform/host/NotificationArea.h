// The notification area on the desktop, through QSystemTrayIcon: a StatusNotifierItem where the
// desktop runs a watcher for them, an XEmbed tray icon otherwise. The mouse activity on an icon is
// posted to its window as the callback messages a Windows shell sends. Where there is no notification
// area (no tray on the display, or Qt's offscreen platform) every icon is refused, and standard error
// says so once.
#pragma once

#include "services/NotificationArea.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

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

private:
    struct Icon;
    using Key = std::pair<HWND, UINT>;
    static void apply(Icon& icon, const NotifyIcon& data);
    // Posts the mouse messages to the icon's window as its callback message.
    static void report(const Icon& icon, const std::vector<UINT>& mouseMessages);
    void drop(std::unique_ptr<Icon> icon);

    std::map<Key, std::unique_ptr<Icon>> m_icons;
    std::unique_ptr<TrayMouseFilter> m_filter;
    bool m_toldNoArea = false;
};

}  // namespace platform::host
