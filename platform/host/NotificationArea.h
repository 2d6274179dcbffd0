// The notification area on the desktop, through QSystemTrayIcon: a StatusNotifierItem where the
// desktop runs a watcher for them, an XEmbed tray icon otherwise. The mouse activity on an icon is
// posted to its window as the callback messages a Windows shell sends. Where there is no notification
// area (no tray on the display, or Qt's offscreen platform) every icon is refused, and standard error
// says so once; a refused icon is kept, follows later changes, and is shown when a tray appears (as
// programs add theirs again when the taskbar is made anew). A tray that goes and comes back gets its
// icons again through Qt, each in a new window of Qt's, which the area takes over: the icon keeps its
// mouse messages, its image drawn for the new size and its busy image on screen.
//
// Each image is handed over drawn for every size panels show icons at, and is on screen when the call
// returns, even while the program then holds its event loop: an XEmbed icon window is painted and the
// display connection flushed; a StatusNotifierItem's NewIcon signal has reached the bus, and the panel's
// request for the image is answered between the steps of work that holds the loop (answerPanels).
// A tip on screen changes in place.
#pragma once

#include "services/NotificationArea.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class QTimer;
class QWidget;

namespace platform::host {

class TrayMouseFilter;
class XembedTrayWatch;

class HostNotificationArea : public NotificationArea {
public:
    // Touches nothing of Qt until the first icon is added (the Qt application comes later).
    HostNotificationArea();
    ~HostNotificationArea() override;  // takes every icon out

    bool add(const NotifyIcon& icon) override;
    bool modify(const NotifyIcon& icon) override;
    bool remove(const NotifyIcon& icon) override;
    // A StatusNotifierItem panel fetches a new image from the program, which answers on its message
    // loop: here only the items' own requests are answered.
    void answerPanels() override;

    // Whether icons can be shown now: a widget application on a display with a tray. A watcher that does
    // not answer is waited for a tenth of a second at most.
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
    void showAllWaiting();
    // Whether an icon is kept for a tray to come.
    bool waiting() const;
    // Posts the mouse messages to the icon's window as its callback message.
    static void report(const Icon& icon, const std::vector<UINT>& mouseMessages);
    void drop(std::unique_ptr<Icon> icon);
    // Gives the icon's images to what shows it: Qt's icon, or the window of ours on an XEmbed tray.
    static void showImages(Icon& icon);
    // Makes `window` (Qt's XEmbed window for the icon, or ours) the icon's own: its mouse, its size.
    void adopt(Icon& icon, QWidget* window);
    void trayWindowShown(QWidget* window);
    void watchTrayWindows();
    // Puts the icons of a StatusNotifierItem panel that went away on the XEmbed tray, in windows of ours.
    // The icon is on a StatusNotifierItem panel: its activations become clicks, and the panel is watched.
    void listenToPanel(Icon& icon);
    void watchPanel();
    void panelGone();
    // Takes the icons back to a StatusNotifierItem panel that has come back.
    void askPanel();
    void panelBack();
    // Docks each such icon in a new window of ours on the tray with manager window `tray` (none: 0).
    void dockOwnWindows(std::uint32_t tray);
    std::vector<Icon*> ownWindowIcons() const;
    void dockOwnWindow(Icon& icon, std::uint32_t tray);
    void ownWindowReparented(std::uint32_t window, bool toRoot);

    std::map<Key, std::unique_ptr<Icon>> m_icons;
    std::unique_ptr<TrayMouseFilter> m_filter;
    std::unique_ptr<QTimer> m_waiting;
    std::unique_ptr<QObject> m_windowWatch;  // hands Qt's XEmbed windows to their icons
    std::unique_ptr<QObject> m_panelWatch;   // tells when the StatusNotifierItem panel goes away
    std::unique_ptr<XembedTrayWatch> m_trayWatch;  // tells of XEmbed trays once it has gone
    bool m_panelGone = false;
    bool m_askingPanel = false;  // a question to a watcher that came back is out
    QTimer* m_panelAsk = nullptr;  // asks it again (a child of the panel watch)
    Icon* m_showing = nullptr;               // the icon being shown, whose window Qt is making
    unsigned m_shown = 0;                    // icons shown so far
    bool m_toldNoArea = false;
    bool m_asking = false;  // a question to the StatusNotifierItem watcher is out
};

}  // namespace platform::host
