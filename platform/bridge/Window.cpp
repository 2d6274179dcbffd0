/*
 * Makes hidden windows, runs the thread's message loop and passes window messages and console
 * events to handlers set by the caller. A queued message goes from waitAndDispatch or
 * dispatchWaiting through DispatchMessageA to the window procedure, which asks the stored handler
 * and otherwise falls back on DefWindowProcA. The handler has to be set before createWindow,
 * because a window receives its first messages while it is still being made.
 */
#include "bridge/Window.h"

#include <windows.h>

namespace platform::bridge {

namespace {

WindowHandler& handler()
{
    static WindowHandler h;
    return h;
}

LRESULT CALLBACK procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The test is whether there is an answer, not its value: an answer of 0 is returned as the
    // result.
    if (const auto& h = handler())
        if (auto answer = h(window, msg, wParam, lParam))
            return static_cast<LRESULT>(*answer);
    return DefWindowProcA(window, msg, wParam, lParam);
}

bool registerClass(const std::string& className)
{
    WNDCLASSA existing{};
    // Registering the same name twice would fail, so a class already there counts as success.
    if (GetClassInfoA(GetModuleHandleA(nullptr), className.c_str(), &existing))
        return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className.c_str();
    return RegisterClassA(&wc) != 0;
}

std::function<bool(std::uint32_t)>& consoleHandler()
{
    static std::function<bool(std::uint32_t)> h;
    return h;
}

// Runs on a thread the system makes, so the stored function must cope with running beside the main
// thread. FALSE passes the event on to the next handler, in the end the system's own, which ends
// the process.
BOOL WINAPI onConsole(DWORD event)
{
    const auto& h = consoleHandler();
    return h && h(event) ? TRUE : FALSE;
}

}  // namespace

void setWindowHandler(WindowHandler h) { handler() = std::move(h); }

NativeWindow createWindow(const std::string& className, const std::string& caption)
{
    if (!registerClass(className))
        return nullptr;
    // WS_VISIBLE is left out, which keeps the window hidden; without a parent it is top-level, so
    // findWindow can find it.
    return CreateWindowExA(WS_EX_TOOLWINDOW, className.c_str(), caption.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

void destroyWindow(NativeWindow window) { DestroyWindow(static_cast<HWND>(window)); }

bool setWindowText(NativeWindow window, const std::string& caption)
{
    return SetWindowTextA(static_cast<HWND>(window), caption.c_str()) != FALSE;
}

NativeWindow findWindow(const char* className, const char* caption) { return FindWindowA(className, caption); }

bool postMessage(NativeWindow window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return PostMessageA(static_cast<HWND>(window), msg, wParam, lParam) != FALSE;
}

bool setForegroundWindow(NativeWindow window) { return SetForegroundWindow(static_cast<HWND>(window)) != FALSE; }

std::uint32_t registerWindowMessage(const std::string& name) { return RegisterWindowMessageA(name.c_str()); }

bool waitAndDispatch()
{
    MSG msg;
    // 0 stands for WM_QUIT and -1 for an error; both end the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
        return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

bool dispatchWaiting()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageA returns WM_QUIT like any other message. It is already removed here, so the
        // caller must act on the false: a later waitAndDispatch would not see it again.
        if (msg.message == WM_QUIT)
            return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void postQuit() { PostQuitMessage(0); }

bool setTimer(NativeWindow window, std::uintptr_t id, unsigned ms)
{
    // Without a callback the timer arrives as a WM_TIMER message, so it needs the message loop
    // running.
    return SetTimer(static_cast<HWND>(window), id, ms, nullptr) != 0;
}

void killTimer(NativeWindow window, std::uintptr_t id) { KillTimer(static_cast<HWND>(window), id); }

bool cursorPos(int& x, int& y)
{
    POINT p;
    if (!GetCursorPos(&p))
        return false;
    x = p.x;
    y = p.y;
    return true;
}

int systemMetric(int index) { return GetSystemMetrics(index); }

std::uint32_t sysColor(int index) { return GetSysColor(index); }

void onConsoleControl(std::function<bool(std::uint32_t)> h)
{
    // Stored before the registration, so that an event arriving at once finds it.
    consoleHandler() = std::move(h);
    SetConsoleCtrlHandler(onConsole, TRUE);
}

}  // namespace platform::bridge
