// The system's popup menus, for the native framework's TPopupMenu. Standard types only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::bridge {

// One item of a popup menu as the system draws it: a separator, a command (`id` is what choosing it
// returns, never 0) or a submenu of `items`.
struct MenuEntry {
    bool separator = false;
    std::string caption;  // "&" marks the access key
    std::uint32_t id = 0;
    bool enabled = true;
    bool checked = false;
    bool isDefault = false;
    std::vector<MenuEntry> items;
};

// Where the menu's point is on the menu.
enum class MenuAnchor { TopLeft, TopRight, TopCenter };

// Opens the menu at (x, y) for the owner window and returns when it closes: the id of the item chosen,
// or 0 when none was.
std::uint32_t trackPopupMenu(const std::vector<MenuEntry>& items, int x, int y, MenuAnchor anchor, void* owner);

}  // namespace platform::bridge
