// The popup menu on the system's own (TrackPopupMenu): built from the items as they stand when it
// opens, and the chosen item's Click queued to run from the loop after the menu has closed.
#include "vcl/Menus.h"

#include "vcl/win32/MenuEntries.h"

#include "bridge/Menu.h"
#include "bridge/Window.h"
#include "vcl/Forms.h"
#include "win32/Window.h"
#include "win32/windows/NativeWindows.h"

#include <algorithm>
#include <map>

namespace vcl {

namespace {

constexpr UINT ClickMessage = WM_USER + 1;

struct ChosenItem {
    TMenuItem* item;
    std::weak_ptr<bool> alive;
};

// The window the chosen items' clicks are posted to, with the items by their number.
struct Clicks {
    HWND window = nullptr;
    std::map<std::uintptr_t, ChosenItem> pending;
    std::uintptr_t last = 0;
};

Clicks& clicks()
{
    static auto* c = new Clicks;
    if (!c->window)
        c->window = platform::createWindow("TPUtilWindow", "", [](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            if (msg != ClickMessage)
                return 0;
            auto& pending = clicks().pending;
            auto it = pending.find(wParam);
            if (it == pending.end())
                return 0;
            const ChosenItem chosen = it->second;
            pending.erase(it);
            if (!chosen.alive.expired())
                chosen.item->Click();
            return 0;
        });
    return *c;
}

}  // namespace

std::vector<platform::bridge::MenuEntry> menuEntries(const TMenuItem& parent, std::vector<TMenuItem*>& ids)
{
    std::vector<platform::bridge::MenuEntry> out;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (!item->Visible)
            continue;
        platform::bridge::MenuEntry entry;
        if (item->IsLine()) {
            entry.separator = true;
            out.push_back(std::move(entry));
            continue;
        }
        entry.caption = item->Caption;
        entry.enabled = item->Enabled;
        entry.checked = item->Checked;
        if (item->Count() > 0) {
            entry.items = menuEntries(*item, ids);
        } else {
            ids.push_back(item);
            entry.id = static_cast<std::uint32_t>(ids.size());
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// --- TPopupMenu ----------------------------------------------------------------------------------

// The item tree and the menu's life are the same in every backend (vcl/Menus.cpp); showing it is ours.
void TPopupMenu::Popup(int X, int Y)
{
    if (OnPopup)
        OnPopup(this);
    std::vector<TMenuItem*> ids;
    const auto menu = menuEntries(*Items, ids);
    const auto anchor = Alignment == paRight    ? platform::bridge::MenuAnchor::TopRight
                        : Alignment == paCenter ? platform::bridge::MenuAnchor::TopCenter
                                                : platform::bridge::MenuAnchor::TopLeft;
    // The menu belongs to the window last brought forward (the notification-area icon's), which the
    // system needs in front for a click elsewhere to close the menu.
    Clicks& c = clicks();
    HWND owner = GetForegroundWindow() ? GetForegroundWindow() : c.window;
    const std::uint32_t chosen =
        platform::bridge::trackPopupMenu(menu, X, Y, anchor, platform::windows::nativeWindow(owner));
    if (chosen == 0 || chosen > ids.size())
        return;
    queueClick(ids[chosen - 1]);
}

void queueClick(TMenuItem* item)
{
    Clicks& c = clicks();
    c.pending[++c.last] = ChosenItem{item, item->aliveToken()};
    // Posted for real but not through PostMessageA: the framework's own queueing is no call of the program's.
    platform::bridge::postMessage(platform::windows::nativeWindow(c.window), ClickMessage, c.last, 0);
}

}  // namespace vcl
