// Window messages on Linux: posted messages travel through the Qt event loop. The table of our windows
// and the functions that do not post are the same on every platform (WindowShared.cpp).
#include "win32/Window.h"

#include "vcl/Forms.h"
#include "win32/WindowShared.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

using platform::windowtable::WindowEntry;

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
        WindowEntry* entry = platform::windowtable::find(m->window);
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

}  // namespace

namespace platform {

HWND createWindow(const std::string& className, const std::string& caption, WindowProc proc, WindowHooks hooks)
{
    auto& t = windowtable::table();
    const auto handle = ++t.lastHandle;
    t.windows[handle] = windowtable::WindowEntry{className, caption, std::move(proc), std::move(hooks), false};
    return reinterpret_cast<HWND>(handle);
}

void destroyWindow(HWND window)
{
    auto& t = windowtable::table();
    t.windows.erase(windowtable::key(window));
    if (t.foreground == window)
        t.foreground = nullptr;
}

bool windowtable::post(HWND window, WindowEntry&, UINT msg, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(dispatcher(), new PostedMessage(window, msg, wParam, lParam));
    return true;
}

void windowtable::raise(WindowEntry&) {}

}  // namespace platform
