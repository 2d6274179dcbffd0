// A notification-area icon window of our own for XEmbed trays. Qt decides once per process whether its
// tray icons go to a StatusNotifierItem panel or an XEmbed tray; when the panel it chose goes away and
// an XEmbed tray is there instead, Qt never makes its XEmbed window, so the icon is put there with this
// one: docked through the tray protocol, painted from the icon's images, docked again each time a tray
// comes up.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace platform::host {

// The manager window of the XEmbed tray on the program's X display (the screen DISPLAY names), or 0
// when there is none or the program is not on X.
std::uint32_t xembedTrayOnDisplay();

class XembedIconWindow : public QWidget {
public:
    XembedIconWindow();

    // The images to paint: the one for the window's size is drawn over the tray's own background.
    void setImages(const QIcon& images);
    // Asks the tray whose manager window is `tray` to take this window in. The window is shown once the
    // tray has it (Qt's mapping it sooner puts it on the root window while the tray takes it, which
    // trays answer with a place one pixel wide).
    void dock(std::uint32_t tray);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_images;
};

// Tells of XEmbed trays as they come and go on the program's display: `trayUp` with the manager window
// of a tray that has just taken the tray selection (its MANAGER message on the root window),
// `reparented` with a window of the program that a tray took in, or let go of (reparented to the root,
// as an ending tray hands back the windows it held).
class XembedTrayWatch : public QAbstractNativeEventFilter {
public:
    XembedTrayWatch(std::function<void(std::uint32_t tray)> trayUp,
                    std::function<void(std::uint32_t window, bool toRoot)> reparented);
    ~XembedTrayWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(std::uint32_t)> m_trayUp;
    std::function<void(std::uint32_t, bool)> m_reparented;
    std::uint32_t m_root = 0;
    std::uint32_t m_manager = 0;    // the MANAGER atom
    std::uint32_t m_selection = 0;  // _NET_SYSTEM_TRAY_S<screen>
};

}  // namespace platform::host
