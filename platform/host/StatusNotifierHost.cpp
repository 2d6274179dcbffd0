/*
 * Builds a D-Bus property read, sends it and reduces the reply to a bool, with building and
 * judging kept apart from the blocking call so that each can be used without it.
 */
#include "host/StatusNotifierHost.h"

#include <QDBusVariant>
#include <QList>
#include <QVariant>

namespace platform::host {

QDBusMessage statusNotifierHostQuestion()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Get takes an interface and a property; the interface is spelled like the service, so
    // `watcher` serves twice.
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

bool statusNotifierHostAnswer(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get wraps the property's value in a variant, so it is unwrapped before the conversion.
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

bool statusNotifierHostRegistered(QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    return statusNotifierHostAnswer(bus.call(statusNotifierHostQuestion(), QDBus::Block, timeoutMs));
}

}  // namespace platform::host
