// The framework's menu items and the popup menu's item tree, the same in every backend: the backends
// (qt/Menus.cpp, win32/Menus.cpp) show the menu.
#include "vcl/Menus.h"

#include <algorithm>

namespace vcl {

// --- TMenuItem -----------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    m_alive.reset();
    while (!m_items.empty())
        delete m_items.back();
    if (m_parent)
        m_parent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item || Item->m_parent)
        return;
    Index = std::clamp(Index, 0, Count());
    m_items.insert(m_items.begin() + Index, Item);
    Item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto it = std::find(m_items.begin(), m_items.end(), Item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    Item->m_parent = nullptr;
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

// --- TPopupMenu ----------------------------------------------------------------------------------

// The root item is the menu's own component, freed with it (after its items have been taken out).
TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;

}  // namespace vcl
