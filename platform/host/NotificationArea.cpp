#include "host/NotificationArea.h"

#include "host/DesktopNotice.h"
#include "host/Display.h"
#include "host/StatusNotifierHost.h"
#include "host/TrayMouse.h"
#include "host/XembedIcon.h"
#include "win32/GdiObjects.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>

// QtDBus calls its spy hooks with every method call that reaches an object of this process, on the
// main thread, just before the call is delivered. The function is exported by QtDBus and declared in
// its private headers only.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace platform::host {

namespace {

// Calls back with each of Qt's XEmbed tray icon windows (top-level widgets of this class) as it is shown.
class TrayWindowWatch : public QObject {
public:
    explicit TrayWindowWatch(std::function<void(QWidget*)> shown) : m_shown(std::move(shown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TrayWindowWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") == 0)
            m_shown(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_shown;
};

std::uint64_t nowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How long the program waits for a StatusNotifierItem watcher when it must know at once (an icon being
// added): a watcher that holds its name and never answers holds the program no longer than this.
constexpr int QuickAnswerMs = 100;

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

// The sizes StatusNotifierItem panels show icons at, and twice those on screens at scale 2. (An XEmbed
// icon is drawn for its own window's size alone.)
constexpr int PanelSizes[] = {16, 22, 24, 32, 44, 48, 64, 96};

// The icon with an image drawn for each panel size, or for `side` alone (the side of the icon's own
// window in device pixels, where an XEmbed tray gave it one: the only size it is shown at), so that no
// panel scales a picture down (which blurs pixel art into many colours) where the icon can be drawn for
// its size instead.
QIcon panelIcon(const std::function<QImage(int)>& art, const QImage& image, int side)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image));
    std::set<int> sizes;
    if (side > 0)
        sizes.insert(side);
    else
        sizes.insert(std::begin(PanelSizes), std::end(PanelSizes));
    sizes.erase(image.width());
    for (int size : sizes) {
        const QImage drawn = art(size);
        if (!drawn.isNull())
            icon.addPixmap(QPixmap::fromImage(drawn));
    }
    return icon;
}

// The side of a tray icon window in device pixels: the size its image is shown at.
int windowSide(const QWidget* window)
{
    if (!window)
        return 0;
    return static_cast<int>(std::min(window->width(), window->height()) * window->devicePixelRatioF() + 0.5);
}

// Calls back when a watched tray icon window changes size (the tray host sets it after embedding).
class ResizeWatch : public QObject {
public:
    explicit ResizeWatch(std::function<void()> resized) : m_resized(std::move(resized)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

QImage blankIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// What was sent to the display so far goes out now, rather than when the event loop next runs.
void flushDisplay()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            xcb_flush(connection);
}

// Qt's StatusNotifierItem sends its signals on a bus connection of its own, named after the item
// ("org.kde.StatusNotifierItem-<pid>-<n>", n counting the items Qt made): the newest one when an icon
// has just been shown is that icon's.
QString newestItemConnection()
{
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    QString newest;
    for (int n = 1; n <= 64; ++n)
        if (QDBusConnection(prefix + QString::number(n)).isConnected())
            newest = prefix + QString::number(n);
    return newest;
}

// The bus passes on a connection's messages in order, so when it has answered a ping sent after the
// NewIcon signal, the signal has gone out to the panel.
void flushBus(const QString& connectionName)
{
    QDBusConnection connection(connectionName);
    if (connectionName.isEmpty() || !connection.isConnected())
        return;
    connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                    QDBus::Block, 1000);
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
    bool onXembed = false;             // Qt shows it on an XEmbed tray (it had a window there)
    // Its StatusNotifierItem panel went away: it is shown in a window of ours on the XEmbed tray (when
    // one is up), and Qt's icon is hidden.
    bool onOwnWindow = false;
    bool listensToPanel = false;  // its panel's activations are turned into clicks
    std::unique_ptr<XembedIconWindow> own;
    unsigned order = 0;                // when it was shown, among the area's icons
    QString itemConnection;            // the bus connection of its StatusNotifierItem
    TrayMouseTranslator activations;  // StatusNotifierItem activations into clicks
    QImage image;
    QIcon panelImages;  // the image at each panel size
    std::function<QImage(int)> art;  // the image drawn at any size
    int side = 0;                    // the size the panelImages were drawn for
    std::unique_ptr<QObject> resizeWatch;
    bool hasImage = false;
    QString tip;
};

HostNotificationArea::HostNotificationArea() = default;

HostNotificationArea::~HostNotificationArea()
{
    if (!QCoreApplication::instance()) {
        // Left undeleted: stopping a timer, or a watch on the bus, needs the application's event loop.
        (void)m_waiting.release();
        (void)m_panelWatch.release();
    }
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
    // Qt settles at its first question whether it will ever use a StatusNotifierItem panel: asked
    // before the panel is up, it never uses one that comes later. So it is asked only once a tray of
    // either kind is there.
    if (!xembedTrayOnDisplay()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!statusNotifierHostRegistered(bus, QuickAnswerMs))
            return false;
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool HostNotificationArea::mayComeLater()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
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
            icon.art = gdi::iconArt(data.icon);
            icon.side = windowSide(icon.xembed);
            icon.panelImages = panelIcon(icon.art, image, icon.side);
            if (icon.tray) {
                showImages(icon);
                // On screen before the call returns, as the busy icon of a recovery must be.
                if (icon.xembed) {
                    icon.xembed->repaint();
                    flushDisplay();
                } else {
                    flushBus(icon.itemConnection);
                }
            }
        }
    }
    if (data.flags & NIF_TIP) {
        const QString tip = QString::fromStdString(data.tip);
        if (tip != icon.tip) {
            const QString shown = icon.tip;
            icon.tip = tip;
            if (icon.own)
                icon.own->setToolTip(tip);
            else if (icon.tray)
                icon.tray->setToolTip(tip);
            if (icon.tray) {
                // A tip on screen shows the new text where it is, as the shell changes the tip of an
                // icon under the pointer (Qt's XEmbed window only sets it for the next time; a
                // StatusNotifierItem panel is told through the item's NewToolTip signal).
                if (icon.xembed && QToolTip::isVisible() && QToolTip::text() == shown)
                    QToolTip::showText(QCursor::pos(), tip, icon.xembed);
            }
        }
    }
}

void HostNotificationArea::showImages(Icon& icon)
{
    if (icon.onOwnWindow) {
        if (icon.own)
            icon.own->setImages(icon.panelImages);
    } else if (icon.tray) {
        icon.tray->setIcon(icon.panelImages);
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
    auto it = m_icons.find(key);
    if (it != m_icons.end()) {
        if (it->second->tray)
            return false;
        apply(*it->second, data);  // added again while it waits: the newest data is shown
    } else {
        auto icon = std::make_unique<Icon>(data.window, data.id,
                                           qGuiApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 400,
                                           qGuiApp ? QGuiApplication::styleHints()->mouseDoubleClickDistance() : 4);
        apply(*icon, data);
        it = m_icons.emplace(key, std::move(icon)).first;
    }
    Icon& icon = *it->second;
    if (!(m_panelGone ? xembedTrayOnDisplay() != 0 : available())) {
        if (!m_toldNoArea) {
            m_toldNoArea = true;
            const QByteArray name =
                QCoreApplication::instance() ? QCoreApplication::applicationName().toLocal8Bit() : QByteArray("program");
            std::fprintf(stderr, "%s: there is no notification area on this desktop; running without the icon\n",
                         name.constData());
        }
        if (!mayComeLater()) {
            m_icons.erase(it);
            return false;
        }
        // Kept, to be shown when a tray appears.
        noticeIconWaiting();
        if (!m_waiting) {
            m_waiting = std::make_unique<QTimer>();
            m_waiting->setInterval(1000);
            QObject::connect(m_waiting.get(), &QTimer::timeout, [this] { showWaiting(); });
        }
        m_waiting->start();
        return false;
    }
    show(icon);
    return true;
}

// Checked every second while an icon waits, never holding the program: an XEmbed tray is asked on the
// display (which answers at once); the watcher is sent the question and its answer is taken when it
// comes, so that a watcher that never answers costs nothing but the question.
void HostNotificationArea::showWaiting()
{
    if (!waiting()) {
        m_waiting->stop();
        return;
    }
    if (xembedTrayOnDisplay()) {
        showAllWaiting();
        return;
    }
    if (m_asking)
        return;  // the last question is still out
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_asking = true;
    // A child of the timer, so that an area that goes takes its pending question with it.
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(statusNotifierHostQuestion(), 5000), m_waiting.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, m_waiting.get(), [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_asking = false;
        if (statusNotifierHostAnswer(call->reply()))
            showAllWaiting();
    });
}

void HostNotificationArea::showAllWaiting()
{
    if (!waiting() || (!m_panelGone && !QSystemTrayIcon::isSystemTrayAvailable()))
        return;
    m_waiting->stop();
    for (auto& [key, icon] : m_icons)
        if (!icon->tray)
            show(*icon);
}

bool HostNotificationArea::waiting() const
{
    return std::any_of(m_icons.begin(), m_icons.end(), [](const auto& entry) { return !entry.second->tray; });
}

void HostNotificationArea::show(Icon& shown)
{
    Icon* raw = &shown;
    noticeIconShown();
    raw->tray = new QSystemTrayIcon;
    if (!raw->hasImage) {
        raw->image = blankIcon();
        raw->panelImages = QIcon(QPixmap::fromImage(raw->image));
    }
    raw->tray->setIcon(raw->panelImages);
    if (!raw->tip.isEmpty())
        raw->tray->setToolTip(raw->tip);

    raw->order = ++m_shown;
    if (m_panelGone) {
        // Qt would still take it to the panel that went: it goes to the XEmbed tray in a window of ours.
        raw->onOwnWindow = true;
        dockOwnWindow(*raw, xembedTrayOnDisplay());
        return;
    }

    // On an XEmbed tray, showing the icon makes its window, which the window watch hands to this icon.
    watchTrayWindows();
    m_showing = raw;
    raw->tray->show();
    m_showing = nullptr;

    if (raw->xembed)
        raw->onXembed = true;
    else
        listenToPanel(*raw);
}

void HostNotificationArea::listenToPanel(Icon& icon)
{
    Icon* raw = &icon;
    raw->itemConnection = newestItemConnection();
    watchPanel();
    if (raw->listensToPanel)
        return;
    raw->listensToPanel = true;
    // A StatusNotifierItem host reports activations only; the menu is ours to open, on the right
    // click that a context request becomes, at the position the host passed where it passed one.
    static const bool spying = [] {
        qDBusAddSpyHook(noteHostPosition);
        return true;
    }();
    (void)spying;
    QObject::connect(raw->tray, &QSystemTrayIcon::activated, raw->tray,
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

void HostNotificationArea::adopt(Icon& icon, QWidget* window)
{
    Icon* raw = &icon;
    raw->xembed = window;
    // The tray host gives the window its size after embedding it: the image is drawn for that size.
    raw->side = 0;
    raw->resizeWatch = std::make_unique<ResizeWatch>([raw] {
        const int side = windowSide(raw->xembed);
        if (side == raw->side || !raw->art || !raw->tray)
            return;
        raw->side = side;
        raw->panelImages = panelIcon(raw->art, raw->image, side);
        showImages(*raw);
    });
    window->installEventFilter(raw->resizeWatch.get());
    raw->resizeWatch->eventFilter(window, std::make_unique<QEvent>(QEvent::Resize).get());
    if (!m_filter)
        m_filter = std::make_unique<TrayMouseFilter>();
    m_filter->watch(window, [raw](UINT message) { report(*raw, {message}); });
}

// Qt makes an icon's XEmbed window when the icon is shown, and makes it anew, deleting the old one,
// each time a tray comes up again (a panel restarted). Every new window goes to its icon here: the one
// being shown, else the earliest shown XEmbed icon that has lost its window (Qt remakes the windows in
// the order the icons were shown).
void HostNotificationArea::trayWindowShown(QWidget* window)
{
    Icon* owner = m_showing;
    for (auto& [key, icon] : m_icons) {
        if (icon->xembed == window)
            return;  // its icon has it already
        const bool lostItsWindow = icon->tray && icon->onXembed && !icon->xembed;
        if (!m_showing && lostItsWindow && (!owner || icon->order < owner->order))
            owner = icon.get();
    }
    if (owner)
        adopt(*owner, window);
}

// Qt settles once which kind of tray its icons go to. When the StatusNotifierItem panel it chose goes
// away (the watcher's name leaves the bus: the panel ended or crashed), its icons would wait for that
// panel for good, even with an XEmbed tray on the display: they are put on the XEmbed tray in windows
// of ours instead, now or when a tray comes up, and again each time one comes up after that. A panel
// that comes back (a watcher with a host registered) takes them back, as it would have at the start.
void HostNotificationArea::watchPanel()
{
    if (m_panelWatch)
        return;
    auto* watch = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                          QDBusConnection::sessionBus(),
                                          QDBusServiceWatcher::WatchForUnregistration |
                                              QDBusServiceWatcher::WatchForRegistration);
    m_panelWatch.reset(watch);
    // While a watcher is there but no panel has registered with it yet, it is asked again each second.
    m_panelAsk = new QTimer(watch);
    m_panelAsk->setInterval(1000);
    QObject::connect(m_panelAsk, &QTimer::timeout, watch, [this] { askPanel(); });
    QObject::connect(watch, &QDBusServiceWatcher::serviceUnregistered, watch, [this] {
        m_panelAsk->stop();
        panelGone();
    });
    QObject::connect(watch, &QDBusServiceWatcher::serviceRegistered, watch, [this] {
        if (!m_panelGone)
            return;
        m_panelAsk->start();
        askPanel();
    });
}

// Asked without waiting: a watcher that never answers holds nothing.
void HostNotificationArea::askPanel()
{
    if (!m_panelGone || m_askingPanel)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_askingPanel = true;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(statusNotifierHostQuestion(), 5000), m_panelWatch.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, m_panelWatch.get(), [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_askingPanel = false;
        if (m_panelGone && statusNotifierHostAnswer(call->reply()))
            panelBack();
    });
}

void HostNotificationArea::panelBack()
{
    m_panelAsk->stop();
    m_panelGone = false;
    for (Icon* icon : ownWindowIcons()) {
        dockOwnWindow(*icon, 0);
        icon->onOwnWindow = false;
        // Drawn for every panel size again: the tray's size was the only one.
        icon->side = 0;
        if (icon->art)
            icon->panelImages = panelIcon(icon->art, icon->image, 0);
        icon->tray->setIcon(icon->panelImages);
        icon->tray->setToolTip(icon->tip);
        icon->tray->show();
        listenToPanel(*icon);
    }
}

void HostNotificationArea::panelGone()
{
    if (m_panelGone)
        return;
    m_panelGone = true;
    QObject* context = m_panelWatch.get();
    // Called back from the display's event handling: the windows are made and unmade after it.
    m_trayWatch = std::make_unique<XembedTrayWatch>(
        [this, context](std::uint32_t tray) {
            QMetaObject::invokeMethod(context, [this, tray] { dockOwnWindows(tray); }, Qt::QueuedConnection);
        },
        [this, context](std::uint32_t window, bool toRoot) {
            QMetaObject::invokeMethod(
                context, [this, window, toRoot] { ownWindowReparented(window, toRoot); }, Qt::QueuedConnection);
        });
    for (auto& [key, icon] : m_icons) {
        if (!icon->tray || icon->onXembed || icon->onOwnWindow)
            continue;
        icon->onOwnWindow = true;
        icon->itemConnection.clear();
        icon->tray->hide();
    }
    dockOwnWindows(xembedTrayOnDisplay());
}

// In the order they were shown first, the order a tray or a panel places them in.
std::vector<HostNotificationArea::Icon*> HostNotificationArea::ownWindowIcons() const
{
    std::vector<Icon*> icons;
    for (const auto& [key, icon] : m_icons)
        if (icon->tray && icon->onOwnWindow)
            icons.push_back(icon.get());
    std::sort(icons.begin(), icons.end(), [](const Icon* a, const Icon* b) { return a->order < b->order; });
    return icons;
}

void HostNotificationArea::dockOwnWindows(std::uint32_t tray)
{
    for (Icon* icon : ownWindowIcons())
        dockOwnWindow(*icon, tray);
}

// A window docks once: a tray that comes up gets a new one, as an XEmbed client that outlived its tray
// is embedded afresh.
void HostNotificationArea::dockOwnWindow(Icon& icon, std::uint32_t tray)
{
    if (icon.own) {
        if (m_filter)
            m_filter->unwatch(icon.own.get());
        icon.resizeWatch.reset();
        icon.own.reset();
    }
    if (!tray)
        return;  // docked when a tray comes up
    icon.own = std::make_unique<XembedIconWindow>();
    if (!icon.tip.isEmpty())
        icon.own->setToolTip(icon.tip);
    adopt(icon, icon.own.get());
    icon.own->setImages(icon.panelImages);
    icon.own->dock(tray);
    flushDisplay();
}

// A window of ours is shown once the tray has taken it in. An ending tray hands its windows back to the
// root window, where they would stand in a corner of the screen until the next tray takes them: ours
// are hidden there.
void HostNotificationArea::ownWindowReparented(std::uint32_t window, bool toRoot)
{
    for (auto& [key, icon] : m_icons)
        if (icon->own && static_cast<std::uint32_t>(icon->own->winId()) == window)
            icon->own->setVisible(!toRoot);
}

void HostNotificationArea::watchTrayWindows()
{
    if (!m_windowWatch)
        m_windowWatch = std::make_unique<TrayWindowWatch>([this](QWidget* window) { trayWindowShown(window); });
}

bool HostNotificationArea::modify(const NotifyIcon& data)
{
    auto it = m_icons.find(Key{data.window, data.id});
    if (it == m_icons.end())
        return false;
    // A waiting icon takes the change for when it is shown; the shell has no icon to change yet.
    apply(*it->second, data);
    return it->second->tray != nullptr;
}

bool HostNotificationArea::remove(const NotifyIcon& data)
{
    auto it = m_icons.find(Key{data.window, data.id});
    if (it == m_icons.end())
        return false;
    auto node = m_icons.extract(it);
    const bool shown = node.mapped()->tray != nullptr;
    drop(std::move(node.mapped()));
    if (m_waiting && !waiting())
        m_waiting->stop();
    return shown;
}

void HostNotificationArea::answerPanels()
{
    QCoreApplication* app = QCoreApplication::instance();
    bool items = false;
    for (auto& [key, icon] : m_icons) {
        if (!icon->tray || icon->itemConnection.isEmpty())
            continue;
        // A request reaches the item's object as a call posted to it by Qt's bus thread.
        if (QObject* item = QDBusConnection(icon->itemConnection).objectRegisteredAt(QStringLiteral("/StatusNotifierItem")))
            QCoreApplication::sendPostedEvents(item, QEvent::MetaCall);
        items = true;
    }
    // Before that, a request goes through the spy hook (the panel's click position), which Qt calls on
    // this thread through a call posted to the application object; once it has run, the bus thread
    // passes the request on to the item, to be answered on the next step.
    if (items && app)
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

void HostNotificationArea::drop(std::unique_ptr<Icon> icon)
{
    if (m_filter && icon->xembed)
        m_filter->unwatch(icon->xembed);
    // Without the Qt application its windows went with it.
    if (!QCoreApplication::instance())
        (void)icon->own.release();
    // Without the Qt application (a program ending) the icon went with it; nothing is left to free.
    if (QCoreApplication::instance() && icon->tray) {
        icon->tray->hide();
        delete icon->tray;
    }
}

}  // namespace platform::host
