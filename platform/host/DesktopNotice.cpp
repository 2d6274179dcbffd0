/*
 * Tells the user, after a delay, that the tray icon has nowhere to appear. noticeIconWaiting
 * starts a single-shot timer and noticeIconShown stops it; if it runs out, the notice goes through
 * notifyDesktop. That sends it over the session bus and falls back on standard error, at once
 * without a bus or later when the reply is an error. Timer and reply both need Qt's event loop
 * running.
 */
#include "host/DesktopNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::host {

namespace {

// Read once, before main, and not handed on to the programs this one starts (the Manager, a browser).
const bool startedAtLogOn = [] {
    const char* value = std::getenv("PELMORA_STARTED_AT_LOGON");
    // Unset, empty and "0" count as not started at log-on. `value` points into the environment, so
    // it is judged before the variable is removed.
    const bool set = value && *value && std::string_view(value) != "0";
    unsetenv("PELMORA_STARTED_AT_LOGON");
    return set;
}();

// Never cleared again, so the icon notice is given at most once in a run.
bool told = false;
// The application owns the timer; the QPointer turns null when the timer is deleted with it.
QPointer<QTimer> due;

void tellNoArea()
{
    told = true;
    const QString program = QCoreApplication::applicationName();
    notifyDesktop(program, QStringLiteral("pelmora"), QStringLiteral("%1 is running without an icon").arg(program),
                  QStringLiteral("This desktop shows no notification area, so the icon cannot be shown; memory is "
                                 "still watched and freed. On GNOME, install the AppIndicator extension (the "
                                 "package gnome-shell-extension-appindicator), switch it on and log in again: the "
                                 "icon appears as soon as a notification area does."));
}

}  // namespace

void noticeIconWaiting()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (told || startedAtLogOn || !application)
        return;
    if (!due) {
        due = new QTimer(application);
        due->setSingleShot(true);
        QObject::connect(due, &QTimer::timeout, [] { tellNoArea(); });
    }
    // A running timer is not started again, so repeated calls do not put the notice off: calls at
    // 0 and 3000 ms still bring it at 5000 ms.
    if (!due->isActive())
        due->start(NoAreaNoticeDelayMs);
}

void noticeIconShown()
{
    // `told` stays as it is, so an icon that has to wait again gets the full delay anew.
    if (due)
        due->stop();
}

void notifyDesktop(const QString& program, const QString& iconName, const QString& summary, const QString& body)
{
    const QByteArray line = (program + QStringLiteral(": ") + summary + QStringLiteral(". ") + body).toLocal8Bit();
    // Holds its own copy of the line, because the reply may come after notifyDesktop has returned.
    const auto toStandardError = [line] {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!QCoreApplication::instance() || !bus.isConnected()) {
        toStandardError();
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry lets the server show the program's name and icon as the menu has them.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.example.Pelmora"));
    // The notification specification wants a byte here, which a plain int would not give; 1 is
    // normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // The order and types must match the signature of Notify: 0u replaces no earlier notification,
    // the empty list offers no actions, and -1 leaves the expiry to the server.
    notify << program << 0u << iconName << summary << body << QStringList() << hints << -1;
    // Asked without waiting: a slow server never holds the program up.
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(notify, 10000), QCoreApplication::instance());
    // No answer within the 10000 ms counts as an error too, so the text is then printed.
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, [toStandardError](QDBusPendingCallWatcher* call) {
        if (call->isError())
            toStandardError();
        // Deleted later, not at once, because the watcher is still emitting its signal.
        call->deleteLater();
    });
}

}  // namespace platform::host
