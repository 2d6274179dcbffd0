// The user32 window functions that are the same whatever runs the message loop: the table of our
// windows, sending, showing and activating, the mouse pointer and the system metrics.
#include "win32/WindowShared.h"

#include "Machine.h"
#include "services/Display.h"
#include "win32/Trace.h"

namespace platform::windowtable {

// Function-local so that it is ready whenever it is first needed, static initialisers included.
WindowTable& table()
{
    // Never freed: objects that die at exit (the application's icon) may still hand handles back.
    static auto* t = new WindowTable;
    return *t;
}

// The pointer leads into a std::map node: it survives other windows being added or removed, but
// not the destruction of this one. Callers that run a handler or hook must therefore not use it
// afterwards.
WindowEntry* find(HWND window)
{
    auto& windows = table().windows;
    auto it = windows.find(key(window));
    return it == windows.end() ? nullptr : &it->second;
}

}  // namespace platform::windowtable

namespace {

using platform::windowtable::find;
using platform::windowtable::table;
using platform::windowtable::WindowEntry;

std::string handleText(HWND window) { return platform::trace::ptr(window); }

}  // namespace

namespace platform {

HWND applicationWindow()
{
    // The null handler becomes an empty std::function, so a message sent to this window finds no
    // handler and SendMessageA returns 0.
    static HWND window = createWindow("TApplication", "", nullptr);
    return window;
}

}  // namespace platform

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // An unknown window and a window without a handler both leave the result at 0.
    if (WindowEntry* entry = find(hWnd); entry && entry->proc) {
        // Copied because the handler may destroy its own window, which erases the entry and would
        // destroy the function while it runs.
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
    // Only the window's existence is tested here. One without a handler still gets its message
    // queued and the caller sees TRUE.
    if (WindowEntry* entry = find(hWnd))
        result = platform::windowtable::post(hWnd, *entry, Msg, wParam, lParam) ? TRUE : FALSE;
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
        // Every command other than SW_HIDE counts as showing.
        const bool visible = nCmdShow != SW_HIDE;
        // Stored before the hook runs, so a hook that asks IsWindowVisible sees the new state. The
        // old state was saved above for the return value.
        entry->visible = visible;
        if (entry->hooks.show) {
            // Copied for the same reason as a handler: the hook may destroy the window and its
            // entry with it.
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
        // Recorded before raising and before the hook, so GetForegroundWindow called from the hook
        // already names this window.
        table().foreground = hWnd;
        platform::windowtable::raise(*entry);
        if (entry->hooks.activate) {
            // The hook may remove the entry, so it runs from a copy and the entry is not touched
            // again after it.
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
    // The position is read into a local first. The caller's record is written only on success, and
    // the trace below prints from the local.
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
    // The handler owns a copy of the method, which lives as long as the window's entry. The method
    // writes its answer into the message it gets by reference, and that Result travels back as the
    // return value of SendMessageA.
    return platform::createWindow("TPUtilWindow", "", [Method](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
        TMessage message{msg, wParam, lParam, 0};
        // With an empty method the Result stays at its initial 0.
        if (Method)
            Method(message);
        return message.Result;
    });
}

void DeallocateHWnd(HWND Wnd) { platform::destroyWindow(Wnd); }

}  // namespace vcl
