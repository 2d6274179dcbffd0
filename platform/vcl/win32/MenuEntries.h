// The system's popup menu for a framework menu's items, as TPopupMenu hands it to TrackPopupMenu.
#pragma once

#include "bridge/Menu.h"
#include "vcl/Menus.h"

#include <vector>

namespace vcl {

// The visible items under `parent`, in order: "-" a separator, an item with items a submenu, any other
// a command numbered from 1 by its place in `ids` (which gets each command's item appended).
std::vector<platform::bridge::MenuEntry> menuEntries(const TMenuItem& parent, std::vector<TMenuItem*>& ids);

}  // namespace vcl
