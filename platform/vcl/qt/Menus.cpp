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

// --- TPopupMenu ----------------------------------------------------------------------------------

// The item tree and the menu's life are the same in every backend (vcl/Menus.cpp); showing it is ours.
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
