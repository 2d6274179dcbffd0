#include "host/Display.h"

#include "win32/Window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace platform::host {

bool HostDisplay::cursorPos(POINT& pos)
{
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
