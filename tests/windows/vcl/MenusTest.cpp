// A popup menu reaches the system as its items stand when it opens: captions with their access keys,
// separators, the enabled and checked flags, submenus; hidden items are left out, and each command's
// number leads back to its item.
#include "vcl/win32/MenuEntries.h"

#include "DesktopMachine.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(PopupMenu, ItemsBecomeTheSystemsMenuEntries)
{
    TPopupMenu menu(nullptr);
    auto add = [&](TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(&menu);
        item->Caption = caption;
        parent->Add(item);
        return item;
    };
    TMenuItem* restart = add(menu.Items, "&Restart Windows");
    add(menu.Items, "-");
    TMenuItem* hidden = add(menu.Items, "Hidden");
    hidden->Visible = false;
    TMenuItem* disabled = add(menu.Items, "Disable Pelmora");
    disabled->Enabled = false;
    disabled->Checked = true;
    TMenuItem* sub = add(menu.Items, "More");
    TMenuItem* inner = add(sub, "Inner");
    TMenuItem* close = add(menu.Items, "Close Pelmora");

    std::vector<TMenuItem*> ids;
    const auto entries = menuEntries(*menu.Items, ids);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].caption, "&Restart Windows");
    EXPECT_FALSE(entries[0].separator);
    EXPECT_TRUE(entries[0].enabled);
    EXPECT_FALSE(entries[0].checked);
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].caption, "Disable Pelmora");
    EXPECT_FALSE(entries[2].enabled);
    EXPECT_TRUE(entries[2].checked);
    EXPECT_EQ(entries[3].caption, "More");
    ASSERT_EQ(entries[3].items.size(), 1u);
    EXPECT_EQ(entries[3].items[0].caption, "Inner");
    EXPECT_EQ(entries[4].caption, "Close Pelmora");

    // Commands are numbered from 1 (0 is the system's "nothing chosen"), submenus are no command.
    EXPECT_EQ(ids, (std::vector<TMenuItem*>{restart, disabled, inner, close}));
    EXPECT_EQ(entries[0].id, 1u);
    EXPECT_EQ(entries[2].id, 2u);
    EXPECT_EQ(entries[3].id, 0u);
    EXPECT_EQ(entries[3].items[0].id, 3u);
    EXPECT_EQ(entries[4].id, 4u);
}

TEST(PopupMenu, AChosenItemClicksFromTheLoopUnlessFreedFirst)
{
    testing_windows::DesktopMachine machine;
    TPopupMenu menu(nullptr);
    int clicks = 0;
    auto* kept = new TMenuItem(&menu);
    kept->OnClick = [&](TComponent*) {
        ++clicks;
        throw Exception("shown, not raised");
    };
    auto* freed = new TMenuItem(&menu);
    freed->OnClick = [&](TComponent*) { clicks += 100; };
    queueClick(kept);
    queueClick(freed);
    EXPECT_EQ(clicks, 0) << "nothing runs inside the menu's own loop";
    delete freed;
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1) << "once";
}

}  // namespace
