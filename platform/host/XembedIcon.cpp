#include "host/XembedIcon.h"

#include "host/XembedTray.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::host {

namespace {

xcb_connection_t* displayConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// DISPLAY=":0.1" names screen 1; without a screen part it is screen 0.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        return display.mid(dot + 1).toInt();
    return 0;
}

xcb_window_t rootWindow(xcb_connection_t* connection, int screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int n = 0; it.rem && n < screen; ++n)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

std::uint32_t xembedTrayOnDisplay()
{
    return xembedTrayOwner(displayConnection(), displayScreen());
}

// --- XembedIconWindow ----------------------------------------------------------------------------

XembedIconWindow::XembedIconWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
{
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The size trays start an icon at, and ask of the window: a tray sizes an icon by the least size
    // its window asks for, and then gives it the size it has room for.
    const QSize size(22, 22);
    setGeometry(QRect(QPoint(0, 0), size));
    setMinimumSize(size);
    setMouseTracking(true);  // the pointer resting on the icon shows the tip
    // The window shows its parent's background (the tray's) where nothing else is painted, so that an
    // icon's transparent parts are the tray's on a tray without an alpha channel.
    if (xcb_connection_t* connection = displayConnection()) {
        const std::uint32_t background = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        xcb_change_window_attributes(connection, static_cast<xcb_window_t>(winId()), XCB_CW_BACK_PIXMAP, &background);
    }
}

void XembedIconWindow::setImages(const QIcon& images)
{
    m_images = images;
    update();
}

void XembedIconWindow::dock(std::uint32_t tray)
{
    requestXembedDock(displayConnection(), tray, static_cast<std::uint32_t>(winId()), minimumHeight());
}

void XembedIconWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The tray's background as the server shows it in this window before it is painted over: cleared to
    // the parent's, then read back.
    QPixmap background;
    if (xcb_connection_t* connection = displayConnection()) {
        xcb_clear_area(connection, 0, static_cast<xcb_window_t>(winId()), 0, 0, 0, 0);
        if (QScreen* shown = screen())
            background = shown->grabWindow(winId());
    }
    if (background.isNull()) {
        painter.fillRect(rect(), palette().window());
    } else {
        background.setDevicePixelRatio(devicePixelRatioF());
        painter.drawPixmap(0, 0, background);
    }
    m_images.paint(&painter, rect());
}

// --- XembedTrayWatch -----------------------------------------------------------------------------

XembedTrayWatch::XembedTrayWatch(std::function<void(std::uint32_t)> trayUp,
                                 std::function<void(std::uint32_t, bool)> reparented)
    : m_trayUp(std::move(trayUp)), m_reparented(std::move(reparented))
{
    xcb_connection_t* connection = displayConnection();
    if (!connection)
        return;
    const int screen = displayScreen();
    m_root = rootWindow(connection, screen);
    m_selection = xembedTraySelection(connection, screen);
    if (xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 7, "MANAGER"), nullptr)) {
        m_manager = reply->atom;
        std::free(reply);
    }
    // A tray announces itself to the root window's structure listeners: added to what the program
    // already hears of the root window, never replacing it.
    if (xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, m_root), nullptr)) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::free(attributes);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XembedTrayWatch::~XembedTrayWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool XembedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window == m_root && client->type == m_manager && client->format == 32 &&
            client->data.data32[1] == m_selection && m_manager != XCB_ATOM_NONE)
            m_trayUp(client->data.data32[2]);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
        if (reparent->event == reparent->window)
            m_reparented(reparent->window, reparent->parent == m_root);
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace platform::host
