// Tells the user once that the tray monitor runs without its icon, where the desktop shows no
// notification area at all (stock GNOME, say) and the user started it: a program that shows nothing
// and, started again, ends silently would look broken. The notice is a desktop notification
// (org.freedesktop.Notifications on the session bus) naming what to install; where no notification
// server answers, the same words go to standard error.
//
// A program started at log-on says nothing: the log-on runner sets PELMORA_STARTED_AT_LOGON=1 for the
// programs it starts, and a panel that comes late at log-on is no news to the user. The variable is
// read, and taken out of the environment, before the program starts anything of its own.
#pragma once

#include <QString>

namespace platform::host {

// How long an icon waits for a notification area before the user is told.
constexpr int NoAreaNoticeDelayMs = 5000;

// An icon has been kept waiting for a notification area: unless one appears within the delay (or the
// program was started at log-on, or the notice was given before), the user is told.
void noticeIconWaiting();
// An icon has been shown: the notice is no longer due.
void noticeIconShown();

// Sends a desktop notification from the program `program` (its icon named `iconName`); standard error
// gets "program: summary. body" where the session has no bus or no notification server answers.
void notifyDesktop(const QString& program, const QString& iconName, const QString& summary, const QString& body);

}  // namespace platform::host
