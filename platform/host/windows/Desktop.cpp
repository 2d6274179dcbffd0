// The Windows desktop's services: the windows list over real top-level windows, the notification area
// over the shell's own, and the pointer and metrics of the real display.
#include "host/windows/Desktop.h"

#include "Machine.h"
#include "bridge/NotifyIcon.h"
#include "bridge/Window.h"
#include "services/Display.h"
#include "services/NotificationArea.h"
#include "services/WindowList.h"
#include "win32/Window.h"
#include "win32/windows/GdiObjects.h"
#include "win32/windows/NativeWindows.h"

#include <map>
#include <optional>
#include <string>

namespace platform::host {

namespace {

// A real window's handle is our handle for it: non-null, and the same in every process that finds it.
HWND toHandle(void* native) { return static_cast<HWND>(native); }
void* toNative(HWND window) { return static_cast<void*>(window); }

std::optional<std::string> orAny(std::string_view view)
{
    if (!view.data())
        return std::nullopt;
    return std::string(view);
}

// Registered top-level windows are real hidden windows of their class and caption, so FindWindowA in
// any process (this layer's or the system's own) finds them, and they go with the process.
class DesktopWindowList : public WindowList {
public:
    HWND add(std::string_view className, std::string_view caption) override
    {
        return toHandle(bridge::createWindow(std::string(className), std::string(caption)));
    }
    void setCaption(HWND window, std::string_view caption) override
    {
        bridge::setWindowText(toNative(window), std::string(caption));
    }
    void remove(HWND window) override { bridge::destroyWindow(toNative(window)); }
    HWND find(std::string_view className, std::string_view caption) override
    {
        const auto cls = orAny(className), text = orAny(caption);
        return toHandle(bridge::findWindow(cls ? cls->c_str() : nullptr, text ? text->c_str() : nullptr));
    }
};

// The shell's own notification area. Each icon's window is the real one behind ours, so the shell's
// callback messages reach our handler; each image a real icon drawn at the shell's small-icon size.
// Icons are remembered while added, held by the shell or not: when the taskbar starts (again), they are
// added to it again.
class DesktopNotificationArea : public NotificationArea {
public:
    DesktopNotificationArea()
    {
        windows::onTaskbarCreated([this] { addAgain(); });
    }
    ~DesktopNotificationArea() override { windows::onTaskbarCreated(nullptr); }

    bool add(const NotifyIcon& icon) override
    {
        const auto k = key(icon);
        if (m_icons.count(k))
            return false;
        Entry& entry = m_icons[k];
        entry.icon = icon;
        entry.held = bridge::notifyIcon(bridge::NotifyAction::Add, record(icon));
        return entry.held;
    }
    bool modify(const NotifyIcon& icon) override
    {
        auto it = m_icons.find(key(icon));
        if (it == m_icons.end())
            return false;
        NotifyIcon& kept = it->second.icon;
        if (icon.flags & NIF_MESSAGE)
            kept.callbackMessage = icon.callbackMessage;
        if (icon.flags & NIF_ICON)
            kept.icon = icon.icon;
        if (icon.flags & NIF_TIP)
            kept.tip = icon.tip;
        return it->second.held && bridge::notifyIcon(bridge::NotifyAction::Modify, record(icon));
    }
    bool remove(const NotifyIcon& icon) override
    {
        auto it = m_icons.find(key(icon));
        if (it == m_icons.end())
            return false;
        const bool held = it->second.held;
        m_icons.erase(it);
        return held && bridge::notifyIcon(bridge::NotifyAction::Delete, record(icon));
    }

private:
    static constexpr UINT NIF_MESSAGE = 0x1;
    static constexpr UINT NIF_ICON = 0x2;
    static constexpr UINT NIF_TIP = 0x4;
    static constexpr int SmallIconIndex = 49;  // SM_CXSMICON

    struct Entry {
        NotifyIcon icon;
        bool held = false;
    };
    static std::pair<HWND, UINT> key(const NotifyIcon& icon) { return {icon.window, icon.id}; }

    static bridge::NotifyIconRecord record(const NotifyIcon& icon)
    {
        bridge::NotifyIconRecord r;
        r.window = windows::nativeWindow(icon.window);
        r.id = icon.id;
        r.flags = icon.flags;
        r.callbackMessage = icon.callbackMessage;
        if (icon.flags & NIF_ICON) {
            const int size = bridge::systemMetric(SmallIconIndex);
            r.icon = gdi::nativeIcon(icon.icon, size > 0 ? size : 16);
        }
        r.tip = icon.tip;
        return r;
    }

    void addAgain()
    {
        for (auto& [k, entry] : m_icons) {
            NotifyIcon all = entry.icon;
            all.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            entry.held = bridge::notifyIcon(bridge::NotifyAction::Add, record(all));
        }
    }

    std::map<std::pair<HWND, UINT>, Entry> m_icons;
};

class DesktopDisplay : public Display {
public:
    bool cursorPos(POINT& pos) override
    {
        int x = 0, y = 0;
        if (!bridge::cursorPos(x, y))
            return false;
        pos = POINT{x, y};
        return true;
    }
    int metric(int index) override { return bridge::systemMetric(index); }
};

}  // namespace

struct DesktopServices::Services {
    DesktopWindowList windows;
    DesktopNotificationArea notificationArea;
    DesktopDisplay display;
};

DesktopServices::DesktopServices() : m_services(std::make_unique<Services>()) {}

DesktopServices::~DesktopServices() = default;

void DesktopServices::install(Machine& machine)
{
    machine.windows = &m_services->windows;
    machine.notificationArea = &m_services->notificationArea;
    machine.display = &m_services->display;
}

}  // namespace platform::host
