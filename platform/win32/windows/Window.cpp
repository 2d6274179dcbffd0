// Window messages on Windows: our handle table, each of our windows backed by a real hidden window
// whose messages of ours (posted ones, the shell's callbacks, timers) come back to our handler with our
// handle. Posting posts for real, so messages keep their order with everything else the loop handles.
#include "win32/Window.h"

#include "Machine.h"
#include "bridge/Window.h"
#include "services/Display.h"
#include "vcl/Forms.h"
#include "win32/Trace.h"
#include "win32/windows/NativeWindows.h"

#include <map>
#include <optional>

namespace {

constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_TIMER = 0x0113;

struct WindowEntry {
    std::string className;
    std::string caption;
    platform::WindowProc proc;
    platform::WindowHooks hooks;
    bool visible = false;
    void* native = nullptr;
};

struct WindowTable {
    std::map<std::uintptr_t, WindowEntry> windows;
    std::map<void*, std::uintptr_t> byNative;
    std::uintptr_t lastHandle = 0;
    HWND foreground = nullptr;
    std::function<void()> sessionEnd;
    std::function<void()> taskbarCreated;
    UINT taskbarCreatedMessage = 0;
};

WindowTable& table()
{
    static auto* t = new WindowTable;
    return *t;
}

std::uintptr_t key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

WindowEntry* find(HWND window)
{
    auto& windows = table().windows;
    auto it = windows.find(key(window));
    return it == windows.end() ? nullptr : &it->second;
}

// The messages our handlers take: posted ones (WM_NULL, WM_USER and above, which includes the shell's
// callback and registered messages) and timers. The system's own messages keep the default handling.
bool ours(UINT msg) { return msg == WM_NULL || msg == WM_TIMER || msg >= WM_USER; }

std::optional<std::intptr_t> handle(void* native, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto& t = table();
    if (msg == WM_ENDSESSION && wParam && t.sessionEnd) {
        auto end = t.sessionEnd;
        vcl::Application->Guard([&] { end(); });
        return 0;
    }
    if (t.taskbarCreatedMessage && msg == t.taskbarCreatedMessage && t.taskbarCreated) {
        auto again = t.taskbarCreated;
        vcl::Application->Guard([&] { again(); });
        return std::nullopt;
    }
    if (!ours(msg))
        return std::nullopt;
    auto it = t.byNative.find(native);
    if (it == t.byNative.end())
        return std::nullopt;
    const HWND window = reinterpret_cast<HWND>(it->second);
    WindowEntry* entry = find(window);
    if (!entry || !entry->proc)
        return 0;
    // Copied: the handler may destroy its own window.
    platform::WindowProc proc = entry->proc;
    LRESULT result = 0;
    vcl::Application->Guard([&] { result = proc(window, msg, wParam, static_cast<LPARAM>(lParam)); });
    return result;
}

std::string handleText(HWND window) { return platform::trace::ptr(window); }

}  // namespace

namespace platform {

HWND createWindow(const std::string& className, const std::string& caption, WindowProc proc, WindowHooks hooks)
{
    auto& t = table();
    static const bool handlerSet = [] {
        bridge::setWindowHandler(handle);
        table().taskbarCreatedMessage = bridge::registerWindowMessage("TaskbarCreated");
        return true;
    }();
    (void)handlerSet;
    const auto handle = ++t.lastHandle;
    void* native = bridge::createWindow(className, caption);
    t.windows[handle] = WindowEntry{className, caption, std::move(proc), std::move(hooks), false, native};
    if (native)
        t.byNative[native] = handle;
    return reinterpret_cast<HWND>(handle);
}

void destroyWindow(HWND window)
{
    auto& t = table();
    if (WindowEntry* entry = find(window); entry && entry->native) {
        t.byNative.erase(entry->native);
        bridge::destroyWindow(entry->native);
    }
    t.windows.erase(key(window));
    if (t.foreground == window)
        t.foreground = nullptr;
}

HWND applicationWindow()
{
    static HWND window = createWindow("TApplication", "", nullptr);
    return window;
}

}  // namespace platform

namespace platform::windows {

void* nativeWindow(HWND window)
{
    const WindowEntry* entry = find(window);
    return entry ? entry->native : nullptr;
}

HWND ourWindow(void* native)
{
    auto& byNative = table().byNative;
    auto it = byNative.find(native);
    return it == byNative.end() ? nullptr : reinterpret_cast<HWND>(it->second);
}

void onSessionEnd(std::function<void()> handler) { table().sessionEnd = std::move(handler); }

void onTaskbarCreated(std::function<void()> handler) { table().taskbarCreated = std::move(handler); }

}  // namespace platform::windows

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (WindowEntry* entry = find(hWnd); entry && entry->proc) {
        platform::WindowProc proc = entry->proc;
        result = proc(hWnd, Msg, wParam, lParam);
    }
    if (platform::trace::enabled())
        platform::trace::line("SendMessageA(" + handleText(hWnd) + ", " + platform::trace::dec(Msg) + ", " +
                              platform::trace::hex(wParam) + ", " + platform::trace::hex(lParam) +
                              ") = " + platform::trace::dec(result));
    return result;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    BOOL result = FALSE;
    if (WindowEntry* entry = find(hWnd); entry && entry->native)
        result = platform::bridge::postMessage(entry->native, Msg, wParam, lParam) ? TRUE : FALSE;
    if (platform::trace::enabled())
        platform::trace::line("PostMessageA(" + handleText(hWnd) + ", " + platform::trace::dec(Msg) + ", " +
                              platform::trace::hex(wParam) + ", " + platform::trace::hex(lParam) +
                              ") = " + platform::trace::dec(result));
    return result;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    BOOL wasVisible = FALSE;
    if (WindowEntry* entry = find(hWnd)) {
        wasVisible = entry->visible ? TRUE : FALSE;
        const bool visible = nCmdShow != SW_HIDE;
        entry->visible = visible;
        if (entry->hooks.show) {
            auto show = entry->hooks.show;
            show(visible);
        }
    }
    if (platform::trace::enabled())
        platform::trace::line("ShowWindow(" + handleText(hWnd) + ", " + platform::trace::dec(nCmdShow) +
                              ") = " + platform::trace::dec(wasVisible));
    return wasVisible;
}

BOOL IsWindow(HWND hWnd) { return find(hWnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hWnd)
{
    const WindowEntry* entry = find(hWnd);
    return entry && entry->visible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    BOOL result = FALSE;
    if (WindowEntry* entry = find(hWnd)) {
        table().foreground = hWnd;
        // A popup menu of the window's closes when the user clicks elsewhere only if the window is the
        // system's foreground window.
        if (entry->native)
            platform::bridge::setForegroundWindow(entry->native);
        if (entry->hooks.activate) {
            auto activate = entry->hooks.activate;
            activate();
        }
        result = TRUE;
    }
    if (platform::trace::enabled())
        platform::trace::line("SetForegroundWindow(" + handleText(hWnd) + ") = " + platform::trace::dec(result));
    return result;
}

HWND GetForegroundWindow() { return table().foreground; }

BOOL GetCursorPos(LPPOINT lpPoint)
{
    BOOL result = FALSE;
    POINT pos{0, 0};
    if (auto* display = platform::machine().display; display && lpPoint && display->cursorPos(pos)) {
        *lpPoint = pos;
        result = TRUE;
    }
    if (platform::trace::enabled())
        platform::trace::line("GetCursorPos(" +
                              (result ? "{x=" + platform::trace::dec(pos.x) + ", y=" + platform::trace::dec(pos.y) + "}"
                                      : platform::trace::ptr(lpPoint)) +
                              ") = " + platform::trace::dec(result));
    return result;
}

int GetSystemMetrics(int nIndex)
{
    int result = 0;
    if (auto* display = platform::machine().display)
        result = display->metric(nIndex);
    if (platform::trace::enabled())
        platform::trace::line("GetSystemMetrics(" + platform::trace::dec(nIndex) + ") = " +
                              platform::trace::dec(result));
    return result;
}

namespace vcl {

HWND AllocateHWnd(TWndMethod Method)
{
    return platform::createWindow("TPUtilWindow", "", [Method](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
        TMessage message{msg, wParam, lParam, 0};
        if (Method)
            Method(message);
        return message.Result;
    });
}

void DeallocateHWnd(HWND Wnd) { platform::destroyWindow(Wnd); }

}  // namespace vcl
