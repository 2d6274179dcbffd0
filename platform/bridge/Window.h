// The real windows, messages, timers and message loop of the Windows desktop, for our window table
// and the native framework backend. Standard types only: our Win32 names and <windows.h> never meet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::bridge {

// A real window handle (HWND), null for none.
using NativeWindow = void*;

// Every window made here has one procedure, which hands each message to this handler first. An answer
// is the message's result; none lets the system's default processing have the message. Set once, on
// the main thread, before the first window is made.
using WindowHandler =
    std::function<std::optional<std::intptr_t>(NativeWindow, std::uint32_t, std::uintptr_t, std::intptr_t)>;
void setWindowHandler(WindowHandler handler);

// A hidden top-level window of this class (registered on first use) and caption; null on failure.
NativeWindow createWindow(const std::string& className, const std::string& caption);
void destroyWindow(NativeWindow window);
bool setWindowText(NativeWindow window, const std::string& caption);
// FindWindowA: a null class or caption matches any.
NativeWindow findWindow(const char* className, const char* caption);
bool postMessage(NativeWindow window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
bool setForegroundWindow(NativeWindow window);
std::uint32_t registerWindowMessage(const std::string& name);

// The message loop: waits for a message and dispatches it; false once WM_QUIT arrives.
bool waitAndDispatch();
// Dispatches the messages waiting, then returns; false when one of them was WM_QUIT.
bool dispatchWaiting();
void postQuit();

// WM_TIMER to the window every `ms` milliseconds with `id` in wParam.
bool setTimer(NativeWindow window, std::uintptr_t id, unsigned ms);
void killTimer(NativeWindow window, std::uintptr_t id);

bool cursorPos(int& x, int& y);
int systemMetric(int index);
std::uint32_t sysColor(int index);

// Console control events (Ctrl+C, the console closed, log-off, shut-down) go to `handler` on the
// system's thread; true from it keeps the process alive until the handler returns.
void onConsoleControl(std::function<bool(std::uint32_t event)> handler);

}  // namespace platform::bridge
