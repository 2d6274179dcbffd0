#include "win32/Window.h"

#include "Machine.h"
#include "services/Display.h"
#include "vcl/Forms.h"
#include "win32/Trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <map>

namespace {

struct WindowEntry {
    std::string className;
    std::string caption;
    platform::WindowProc proc;
    platform::WindowHooks hooks;
    bool visible = false;
};

struct WindowTable {
    std::map<std::uintptr_t, WindowEntry> windows;
    std::uintptr_t lastHandle = 0;
    HWND foreground = nullptr;
};

// Function-local so that it is ready whenever it is first needed, static initialisers included.
WindowTable& table()
{
    // Never freed: objects that die at exit (the application's icon) may still hand handles back.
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

// A posted message travels through the Qt event loop as one of these, to the dispatcher below.
class PostedMessage : public QEvent {
public:
    PostedMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
        : QEvent(eventType()), window(window), msg(msg), wParam(wParam), lParam(lParam)
    {
    }
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    HWND window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != PostedMessage::eventType())
            return QObject::event(e);
        auto* m = static_cast<PostedMessage*>(e);
        // The handler is looked up now, not at posting: a window destroyed meanwhile gets nothing.
        WindowEntry* entry = find(m->window);
        if (entry && entry->proc) {
            // Copied: the handler may destroy its own window.
            platform::WindowProc proc = entry->proc;
            vcl::Application->Guard([&] { proc(m->window, m->msg, m->wParam, m->lParam); });
        }
        return true;
    }
};

Dispatcher* dispatcher()
{
    // Made on first post, on the main thread, and kept for the life of the process.
    static Dispatcher* d = new Dispatcher;
    return d;
}

std::string handleText(HWND window) { return platform::trace::ptr(window); }

}  // namespace

namespace platform {

HWND createWindow(const std::string& className, const std::string& caption, WindowProc proc, WindowHooks hooks)
{
    auto& t = table();
    const auto handle = ++t.lastHandle;
    t.windows[handle] = WindowEntry{className, caption, std::move(proc), std::move(hooks), false};
    return reinterpret_cast<HWND>(handle);
}

void destroyWindow(HWND window)
{
    auto& t = table();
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
    if (find(hWnd)) {
        QCoreApplication::postEvent(dispatcher(), new PostedMessage(hWnd, Msg, wParam, lParam));
        result = TRUE;
    }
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
