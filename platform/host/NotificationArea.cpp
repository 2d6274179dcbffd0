#include "host/NotificationArea.h"

#include "host/Display.h"
#include "host/TrayMouse.h"
#include "win32/GdiObjects.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <QApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <set>

// QtDBus calls its spy hooks with every method call that reaches an object of this process, on the
// main thread, just before the call is delivered. The function is exported by QtDBus and declared in
// its private headers only.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace platform::host {

namespace {

// Qt's XEmbed tray icon is a top-level widget of this class, made when the icon is shown.
std::set<QWidget*> xembedWindows()
{
    std::set<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            windows.insert(w);
    return windows;
}

std::uint64_t nowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Qt's StatusNotifierItem adaptor turns Activate(x, y), SecondaryActivate(x, y) and ContextMenu(x, y)
// into activations without the position the host passed; the spy hook sees the call first and notes it.
// (0, 0) is what hosts send that know no position.
void noteHostPosition(const QDBusMessage& call)
{
    if (call.type() != QDBusMessage::MethodCallMessage ||
        call.interface() != QLatin1String("org.kde.StatusNotifierItem"))
        return;
    const QString member = call.member();
    if (member != QLatin1String("Activate") && member != QLatin1String("SecondaryActivate") &&
        member != QLatin1String("ContextMenu"))
        return;
    const QList<QVariant> args = call.arguments();
    if (args.size() != 2)
        return;
    const int x = args[0].toInt(), y = args[1].toInt();
    if (x != 0 || y != 0)
        HostDisplay::notePointerFromHost(x, y, nowMs());
}

QImage blankIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

struct HostNotificationArea::Icon {
    Icon(HWND window, UINT id, int doubleClickMs, int doubleClickDistance)
        : window(window), id(id), activations(doubleClickMs, doubleClickDistance)
    {
    }
    HWND window;
    UINT id;
    bool hasCallback = false;
    UINT callbackMessage = 0;
    QPointer<QSystemTrayIcon> tray;
    QPointer<QWidget> xembed;          // the icon's own window on an XEmbed tray
    TrayMouseTranslator activations;  // StatusNotifierItem activations into clicks
    QImage image;
    bool hasImage = false;
    QString tip;
};

HostNotificationArea::HostNotificationArea() = default;

HostNotificationArea::~HostNotificationArea()
{
    while (!m_icons.empty()) {
        auto node = m_icons.extract(m_icons.begin());
        drop(std::move(node.mapped()));
    }
}

bool HostNotificationArea::available()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void HostNotificationArea::apply(Icon& icon, const NotifyIcon& data)
{
    if (data.flags & NIF_MESSAGE) {
        icon.hasCallback = true;
        icon.callbackMessage = data.callbackMessage;
    }
    if (data.flags & NIF_ICON) {
        QImage image = gdi::iconImage(data.icon);
        if (image.isNull())
            image = blankIcon();  // an icon the shell cannot read shows as an empty place
        // The programs hand over the same image every second; the tray repaints only for a new one.
        if (!icon.hasImage || image != icon.image) {
            icon.image = image;
            icon.hasImage = true;
            icon.tray->setIcon(QIcon(QPixmap::fromImage(image)));
        }
    }
    if (data.flags & NIF_TIP) {
        const QString tip = QString::fromStdString(data.tip);
        if (tip != icon.tip) {
            icon.tip = tip;
            icon.tray->setToolTip(tip);
        }
    }
}

void HostNotificationArea::report(const Icon& icon, const std::vector<UINT>& mouseMessages)
{
    if (!icon.hasCallback)
        return;
    for (UINT message : mouseMessages)
        PostMessageA(icon.window, icon.callbackMessage, icon.id, static_cast<LPARAM>(message));
}

bool HostNotificationArea::add(const NotifyIcon& data)
{
    const Key key{data.window, data.id};
    if (m_icons.count(key))
        return false;
    if (!available()) {
        if (!m_toldNoArea) {
            m_toldNoArea = true;
            const QByteArray name =
                QCoreApplication::instance() ? QCoreApplication::applicationName().toLocal8Bit() : QByteArray("program");
            std::fprintf(stderr, "%s: there is no notification area on this desktop; running without the icon\n",
                         name.constData());
        }
        return false;
    }

    auto icon = std::make_unique<Icon>(data.window, data.id,
                                       QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                                       QGuiApplication::styleHints()->mouseDoubleClickDistance());
    icon->tray = new QSystemTrayIcon;
    apply(*icon, data);
    if (!icon->hasImage) {
        icon->image = blankIcon();
        icon->tray->setIcon(QIcon(QPixmap::fromImage(icon->image)));
    }

    // On an XEmbed tray, showing the icon makes its window: the one that was not there before.
    const std::set<QWidget*> before = xembedWindows();
    icon->tray->show();
    for (QWidget* w : xembedWindows())
        if (!before.count(w))
            icon->xembed = w;

    Icon* raw = icon.get();
    if (icon->xembed) {
        if (!m_filter)
            m_filter = std::make_unique<TrayMouseFilter>();
        m_filter->watch(icon->xembed, [raw](UINT message) { report(*raw, {message}); });
    } else {
        // A StatusNotifierItem host reports activations only; the menu is ours to open, on the right
        // click that a context request becomes, at the position the host passed where it passed one.
        static const bool spying = [] {
            qDBusAddSpyHook(noteHostPosition);
            return true;
        }();
        (void)spying;
        QObject::connect(icon->tray, &QSystemTrayIcon::activated, icon->tray,
                         [raw](QSystemTrayIcon::ActivationReason reason) {
                             TrayButton button;
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: button = TrayButton::Left; break;
                             case QSystemTrayIcon::MiddleClick: button = TrayButton::Middle; break;
                             case QSystemTrayIcon::Context: button = TrayButton::Right; break;
                             default: return;  // double-clicks are made from two activations
                             }
                             POINT at{0, 0};
                             HostDisplay().cursorPos(at);
                             report(*raw, raw->activations.activate(button, nowMs(), at.x, at.y));
                         });
    }
    m_icons.emplace(key, std::move(icon));
    return true;
}

bool HostNotificationArea::modify(const NotifyIcon& data)
{
    auto it = m_icons.find(Key{data.window, data.id});
    if (it == m_icons.end() || !it->second->tray)
        return false;
    apply(*it->second, data);
    return true;
}

bool HostNotificationArea::remove(const NotifyIcon& data)
{
    auto it = m_icons.find(Key{data.window, data.id});
    if (it == m_icons.end())
        return false;
    auto node = m_icons.extract(it);
    drop(std::move(node.mapped()));
    return true;
}

void HostNotificationArea::drop(std::unique_ptr<Icon> icon)
{
    if (m_filter && icon->xembed)
        m_filter->unwatch(icon->xembed);
    // Without the Qt application (a program ending) the icon went with it; nothing is left to free.
    if (QCoreApplication::instance() && icon->tray) {
        icon->tray->hide();
        delete icon->tray;
    }
}

}  // namespace platform::host
