#include "host/Display.h"

#include "win32/Window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <chrono>

namespace platform::host {

namespace {

// A host's position answers for the click it came with: the menu that click opens reads it at once.
constexpr std::uint64_t HostPointerLifeMs = 1000;

struct HostPointer {
    bool noted = false;
    int x = 0, y = 0;
    std::uint64_t time = 0;
} hostPointer;

std::uint64_t nowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void HostDisplay::notePointerFromHost(int x, int y, std::uint64_t timeMs) { hostPointer = {true, x, y, timeMs}; }

bool HostDisplay::cursorPos(POINT& pos)
{
    if (hostPointer.noted && nowMs() - hostPointer.time <= HostPointerLifeMs) {
        pos = POINT{hostPointer.x, hostPointer.y};
        return true;
    }
    if (!qGuiApp)
        return false;
    const QPoint p = QCursor::pos();
    pos = POINT{p.x(), p.y()};
    return true;
}

int HostDisplay::metric(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen)
            return 0;
        return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CYMENUSIZE:
        // Measured on a menu like the programs' own: one plain item in the application's style and font.
        if (!m_menuItemHeight && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMenu menu;
            QAction* item = menu.addAction(QStringLiteral("Item"));
            m_menuItemHeight = menu.actionGeometry(item).height();
        }
        return m_menuItemHeight;
    default:
        return 0;
    }
}

}  // namespace platform::host
