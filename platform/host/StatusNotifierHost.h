// Whether a StatusNotifierItem panel is up on the session bus: the watcher holds its name and has a host
// registered to show the items. Asked by the tray monitor before it asks Qt, and by the log-on runner
// while it waits for the desktop's notification area: both wait for the same thing.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform::host {

// The question: the watcher's IsStatusNotifierHostRegistered property.
QDBusMessage statusNotifierHostQuestion();
// True only for a reply to the question that says a host is registered; false for an error (no
// watcher, a watcher without the property), a time-out or anything else.
bool statusNotifierHostAnswer(const QDBusMessage& reply);
// Asks and waits at most `timeoutMs` for the answer: a watcher that holds its name and never answers
// costs that long, never more. False without a bus.
bool statusNotifierHostRegistered(QDBusConnection& bus, int timeoutMs);

}  // namespace platform::host
