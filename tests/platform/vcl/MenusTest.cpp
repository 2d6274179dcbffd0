// The popup menu on a real Qt menu (offscreen): where it opens, that its loop keeps timers running and
// returns when closed, and that the chosen item's click comes afterwards from the message loop. Also
// the owner's notice when a component is freed.
#include "vcl/Menus.h"

#include "machine/GuiApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;

struct Built {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TPopupMenu* menu = new TPopupMenu(owner.get());
    std::vector<std::string> clicked;

    TMenuItem* add(const std::string& caption)
    {
        auto* item = new TMenuItem(owner.get());
        item->Caption = caption;
        item->OnClick = [this, caption](TComponent*) { clicked.push_back(caption); };
        menu->Items->Add(item);
        return item;
    }
};

// Runs `inside` once the menu is open, from a timer (which only fires if the menu's loop runs them).
void whileOpen(std::function<void(QMenu*)> inside)
{
    QTimer::singleShot(0, [inside] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(open, nullptr) << "no menu is open";
        if (open)
            inside(open);
        // Whatever the check found, the menu goes, so a failing test cannot hang in the menu's loop.
        if (QWidget* still = QApplication::activePopupWidget())
            still->close();
    });
}

QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Chooses the item as the keyboard does: it becomes the active one, and Return activates it.
void choose(QMenu* menu, const QString& text)
{
    QAction* action = actionNamed(menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    menu->setActiveAction(action);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
}

TEST(PopupMenu, OpensWithTheAlignedCornerAtThePointAndClicksAfterClosing)
{
    testing_machine::ensureGuiApplication();
    struct Case {
        TPopupAlignment alignment;
        int expectedLeft(int x, int width) const
        {
            return alignment == paLeft ? x : alignment == paRight ? x - width : x - width / 2;
        }
    };
    for (TPopupAlignment alignment : {paLeft, paRight, paCenter}) {
        Built b;
        b.add("Restart Windows");
        b.add("-");
        b.add("Close Pelmora");
        b.menu->Alignment = alignment;
        QRect geometry;
        int separators = 0;
        whileOpen([&](QMenu* open) {
            geometry = open->geometry();
            for (QAction* a : open->actions())
                separators += a->isSeparator();
            choose(open, "Close Pelmora");
        });
        b.menu->Popup(400, 300);
        // The menu has closed; its item's click waits for the message loop.
        EXPECT_TRUE(b.clicked.empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(b.clicked, std::vector<std::string>{"Close Pelmora"});
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(geometry.top(), 300);
        EXPECT_EQ(geometry.left(), Case{alignment}.expectedLeft(400, geometry.width())) << alignment;
    }
}

TEST(PopupMenu, AClickQueuedForAFreedItemIsDropped)
{
    testing_machine::ensureGuiApplication();
    Built b;
    TMenuItem* doomed = b.add("Doomed");
    whileOpen([&](QMenu* open) { choose(open, "Doomed"); });
    b.menu->Popup(100, 100);
    delete doomed;
    EXPECT_EQ(b.menu->Items->Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.clicked.empty());
}

TEST(PopupMenu, ClosingWithoutAChoiceClicksNothing)
{
    testing_machine::ensureGuiApplication();
    Built b;
    b.add("One");
    int popups = 0;
    b.menu->OnPopup = [&](TComponent*) { ++popups; };
    whileOpen([](QMenu* open) { open->close(); });
    b.menu->Popup(100, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(b.clicked.empty());
}

TEST(MenuItem, FreeingAnItemTakesItOutOfItsMenuAndOwner)
{
    Built b;
    TMenuItem* first = b.add("First");
    b.add("Second");
    const int components = b.owner->ComponentCount();
    delete first;
    ASSERT_EQ(b.menu->Items->Count(), 1);
    EXPECT_EQ(b.menu->Items->Items(0)->Caption, "Second");
    EXPECT_EQ(b.owner->ComponentCount(), components - 1);
    // Freeing the menu frees its items, which leave their owner.
    delete b.menu;
    EXPECT_EQ(b.owner->ComponentCount(), 0);
}

// A component that keeps a pointer to a sibling and clears it when told the sibling is gone.
class Watcher : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* watched = nullptr;
    std::vector<TOperation> told;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (AComponent == watched) {
            told.push_back(Operation);
            watched = nullptr;
        }
    }
};

TEST(Components, SiblingsAreToldWhenOneIsFreed)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* watcher = new Watcher(owner.get());
    auto* menu = new TPopupMenu(owner.get());
    watcher->watched = menu;
    delete menu;
    EXPECT_EQ(watcher->watched, nullptr);
    EXPECT_EQ(watcher->told, std::vector<TOperation>{opRemove});

    // Also while the owner frees them all, last made first.
    auto* late = new TPopupMenu(owner.get());
    watcher->watched = late;
    auto* second = new Watcher(owner.get());
    second->watched = watcher;
    owner.reset();
}

}  // namespace
