// What the Windows forms of our window and icon tables offer the rest of the Windows build: the real
// window behind one of ours, and the end of the user's session.
#pragma once

#include "win32/WinTypes.h"

#include <functional>

namespace platform::windows {

// The real window behind one of ours, or null.
void* nativeWindow(HWND window);
// One of ours for a real window of this process, or null.
HWND ourWindow(void* native);
// Runs `handler` when the system ends the user's session (WM_ENDSESSION to any of our windows); the
// program ends as closing it ends it.
void onSessionEnd(std::function<void()> handler);
// Runs `handler` when the desktop's taskbar starts again (the "TaskbarCreated" broadcast): the icons
// of the notification area are gone and must be added again.
void onTaskbarCreated(std::function<void()> handler);

}  // namespace platform::windows
