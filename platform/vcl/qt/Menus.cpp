#include "vcl/Menus.h"

#include "vcl/Forms.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace vcl {

namespace {

// Builds the Qt menu for an item's items. A chosen item's Click is queued, not run: the menu's own
// loop has ended by the time it runs, so a handler may free the menu or close the program.
void fill(QMenu& menu, const std::vector<TMenuItem*>& items)
{
    for (TMenuItem* item : items) {
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            menu.addSeparator();
            continue;
        }
        const QString caption = QString::fromStdString(item->Caption);
        if (item->Count() > 0) {
            QMenu* sub = menu.addMenu(caption);
            sub->setEnabled(item->Enabled);
            std::vector<TMenuItem*> children;
            for (int i = 0; i < item->Count(); ++i)
                children.push_back(item->Items(i));
            fill(*sub, children);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setEnabled(item->Enabled);
        if (item->Checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        std::weak_ptr<bool> alive = item->aliveToken();
        QObject::connect(action, &QAction::triggered, [item, alive] {
            QTimer::singleShot(0, [item, alive] {
                if (alive.expired())
                    return;
                Application->Guard([item] { item->Click(); });
            });
        });
    }
}

// On Wayland a menu without a window of ours to hang from (the tray's) becomes a window of its own,
// placed by the compositor: it cannot be put at a point or grab the pointer. Given a fixed size it
// reads as a dialog, which tiling compositors float at that size rather than tile, and it closes when
// another window takes the focus, since a click elsewhere no longer reaches it. It has the keyboard
// as any new window has, and the program's name as its title.
void keepAsDialog(QMenu& menu)
{
    menu.setFixedSize(menu.sizeHint());
    menu.setWindowTitle(QString::fromStdString(Application->Title));
    struct CloseOnDeactivate : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowDeactivate)
                static_cast<QMenu*>(watched)->close();
            return false;
        }
    };
    auto* filter = new CloseOnDeactivate;
    filter->setParent(&menu);
    menu.installEventFilter(filter);
}

}  // namespace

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

void TPopupMenu::Popup(int X, int Y)
{
    if (OnPopup)
        OnPopup(this);
    QMenu menu;
    // Named after the program, so that a screen reader says whose menu has opened.
    std::string name = Application->Title;
    if (name.empty() && Application->MainForm)
        name = Application->MainForm->Caption();
    menu.setAccessibleName(QString::fromStdString(name));
    std::vector<TMenuItem*> items;
    for (int i = 0; i < Items->Count(); ++i)
        items.push_back(Items->Items(i));
    fill(menu, items);
    const int width = menu.sizeHint().width();
    int left = X;
    if (Alignment == paRight)
        left = X - width;
    else if (Alignment == paCenter)
        left = X - width / 2;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        keepAsDialog(menu);
    menu.exec(QPoint(left, Y));
}

}  // namespace vcl
