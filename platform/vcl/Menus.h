// The framework's popup menu: items with captions ("-" is a separator line) and click
// handlers, opened at a point of the screen and run modally until closed.
#pragma once

#include "vcl/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum TPopupAlignment { paLeft, paRight, paCenter };

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the item's own items and takes it out of the item that holds it.
    ~TMenuItem() override;

    std::string Caption;  // "&" marks the access key; "-" makes the item a separator line
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    TNotifyEvent OnClick;

    // The items under this one (a menu's top-level items are the items of its Items).
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int Index) const { return m_items.at(Index); }
    TMenuItem* Parent() const { return m_parent; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    bool IsLine() const { return Caption == "-"; }

    // What choosing the item does: OnClick, if assigned.
    virtual void Click();

    // Expires when the item is freed: a click queued for it is then dropped.
    std::weak_ptr<bool> aliveToken() const { return m_alive; }

private:
    TMenuItem* m_parent = nullptr;
    std::vector<TMenuItem*> m_items;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem* const Items;  // the root: its items are the menu's top-level items
    // Which corner of the menu Popup places at its point: the top left (paLeft), the top right
    // (paRight), or the middle of the top edge (paCenter).
    TPopupAlignment Alignment = paLeft;
    TNotifyEvent OnPopup;

    // Opens the menu at (X, Y) in screen pixels and returns when it has been closed. Timers and posted
    // messages go on meanwhile. The chosen item's Click runs after the menu has closed, from the
    // message loop (so after Popup has returned), under the application object's guard.
    virtual void Popup(int X, int Y);
};

}  // namespace vcl
