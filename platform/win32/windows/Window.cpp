// Window messages on Windows: our handle table, each of our windows backed by a real hidden window
// whose messages of ours (posted ones, the shell's callbacks, timers) come back to our handler with our
// handle. Posting posts for real, so messages keep their order with everything else the loop handles.
#include "win32/Window.h"

#include "bridge/Window.h"
#include "vcl/Forms.h"
#include "win32/WindowShared.h"
#include "win32/windows/NativeWindows.h"

#include <map>
#include <optional>

namespace {

constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_TIMER = 0x0113;

using platform::windowtable::find;
using platform::windowtable::WindowEntry;

// What only the Windows form keeps: our handles by the system's windows, and the shell's two calls.
struct NativeTable {
    std::map<void*, std::uintptr_t> byNative;
    std::function<void()> sessionEnd;
    std::function<void()> taskbarCreated;
    UINT taskbarCreatedMessage = 0;
};

NativeTable& table()
{
    static auto* t = new NativeTable;
    return *t;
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

}  // namespace

namespace platform {

HWND createWindow(const std::string& className, const std::string& caption, WindowProc proc, WindowHooks hooks)
{
    auto& t = windowtable::table();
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
        table().byNative[native] = handle;
    return reinterpret_cast<HWND>(handle);
}

void destroyWindow(HWND window)
{
    auto& t = windowtable::table();
    if (WindowEntry* entry = find(window); entry && entry->native) {
        table().byNative.erase(entry->native);
        bridge::destroyWindow(entry->native);
    }
    t.windows.erase(windowtable::key(window));
    if (t.foreground == window)
        t.foreground = nullptr;
}

bool windowtable::post(HWND, WindowEntry& entry, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return entry.native && bridge::postMessage(entry.native, msg, wParam, lParam);
}

void windowtable::raise(WindowEntry& entry)
{
    // A popup menu of the window's closes when the user clicks elsewhere only if the window is the
    // system's foreground window.
    if (entry.native)
        bridge::setForegroundWindow(entry.native);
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
