#include "host/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform::host {

bool HostClipboard::clear()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // A copied item on X11 lives on in the selection too (middle-click paste); both are emptied.
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
    return true;
}

}  // namespace platform::host
