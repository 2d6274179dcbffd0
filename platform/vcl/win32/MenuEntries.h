// The system's popup menu for a framework menu's items, as TPopupMenu hands it to TrackPopupMenu, and
// the chosen item's click.
#pragma once

#include "bridge/Menu.h"
#include "vcl/Menus.h"

#include <vector>

namespace vcl {

// The visible items under `parent`, in order: "-" a separator, an item with items a submenu, any other
// a command numbered from 1 by its place in `ids` (which gets each command's item appended).
std::vector<platform::bridge::MenuEntry> menuEntries(const TMenuItem& parent, std::vector<TMenuItem*>& ids);

// What choosing an item in the system's menu does: its Click runs from the loop once the menu's own
// loop has ended, under the application's guard, unless the item is freed first.
void queueClick(TMenuItem* item);

}  // namespace vcl
