/*
 * Turns a tree of MenuEntry into a system popup menu, shows it and gives back the chosen id. build
 * calls itself for each submenu, and trackPopupMenu keeps the finished menu only for the time it
 * is open.
 */
#include "bridge/Menu.h"

#include <windows.h>

namespace platform::bridge {

namespace {

HMENU build(const std::vector<MenuEntry>& items)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (const MenuEntry& item : items) {
        if (item.separator) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED) | (item.checked ? MF_CHECKED : MF_UNCHECKED);
        UINT_PTR id = item.id;
        if (!item.items.empty()) {
            // The submenu goes with its parent when the parent is destroyed.
            flags |= MF_POPUP;
            id = reinterpret_cast<UINT_PTR>(build(item.items));
        }
        AppendMenuA(menu, flags, id, item.caption.c_str());
        // The default is marked by command id, not by position; an entry with a submenu passes the
        // submenu's handle in place of an id, so it is left out.
        if (item.isDefault && item.items.empty())
            SetMenuDefaultItem(menu, item.id, FALSE);
    }
    return menu;
}

}  // namespace

std::uint32_t trackPopupMenu(const std::vector<MenuEntry>& items, int x, int y, MenuAnchor anchor, void* owner)
{
    HMENU menu = build(items);
    if (!menu)
        return 0;
    // TPM_RETURNCMD makes the call return the chosen id instead of a success flag, and
    // TPM_NONOTIFY keeps notification messages from the owner. 0 stands for no choice, which is
    // why no command may use it.
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_TOPALIGN;
    flags |= anchor == MenuAnchor::TopRight ? TPM_RIGHTALIGN : anchor == MenuAnchor::TopCenter ? TPM_CENTERALIGN
                                                                                                : TPM_LEFTALIGN;
    const BOOL chosen = TrackPopupMenu(menu, flags, x, y, 0, static_cast<HWND>(owner), nullptr);
    DestroyMenu(menu);
    return static_cast<std::uint32_t>(chosen);
}

}  // namespace platform::bridge
