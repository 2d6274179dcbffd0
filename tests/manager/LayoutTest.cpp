// The Manager's window as laid out: every control of the window and of its first two pages with its
// page, caption, place, size and keyboard order, in one table; a stored flag of 2 loading as off for
// each flag, with what depends on it; and "Always on Top" on the real window.
#include "ManagerFixture.h"

#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/RxCtrls.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

namespace manager_test {
namespace {

constexpr int kFits = -1;    // an auto-sized label: as wide as its caption
constexpr int kNoTab = -1;   // takes no keyboard focus

struct Placed {
    const char* name;
    const char* parent;  // the page, the window ("Form1") or the box it sits on
    const char* caption; // nullptr: a control without a caption
    int left, top, width, height;
    int tabOrder;
};

// The window's own controls and the first two pages, as designed.
const Placed kLayout[] = {
    {"PageControl1", "Form1", nullptr, 0, 0, 404, 412, 0},
    {"Button2", "Form1", "Apply", 232, 368, 75, 25, 1},
    {"Button3", "Form1", "Cancel", 312, 368, 75, 25, 2},
    {"GroupBox5", "Form1", "Description", 20, 296, 365, 65, kNoTab},
    {"Label8", "GroupBox5", "", 16, 24, kFits, 13, kNoTab},
    {"Label9", "GroupBox5", "", 16, 40, kFits, 13, kNoTab},
    {"TabSheet1", "PageControl1", "Pelmora", 0, 0, 0, 0, kNoTab},
    {"TabSheet2", "PageControl1", "Options", 0, 0, 0, 0, kNoTab},
    // "Pelmora"
    {"Target", "TabSheet1", "Target Free RAM    :", 16, 32, kFits, 13, kNoTab},
    {"RxSlider1", "TabSheet1", nullptr, 120, 24, 217, 33, 2},
    {"Label18", "TabSheet1", nullptr, 344, 32, kFits, 13, kNoTab},
    {"Minimum", "TabSheet1", "Minimum Free RAM :", 16, 72, kFits, 13, kNoTab},
    {"RxSlider2", "TabSheet1", nullptr, 120, 64, 217, 33, 6},
    {"Label31", "TabSheet1", nullptr, 344, 72, kFits, 13, kNoTab},
    {"CheckBox6", "TabSheet1", "Disable the CPU usage detection", 16, 120, 185, 17, 9},
    {"CPUFree", "TabSheet1", "Recover RAM if only the CPU usage below", 16, 160, 282, 13, kNoTab},
    {"RxSpinEdit7", "TabSheet1", nullptr, 232, 158, 49, 21, 7},
    {"Label23", "TabSheet1", "% ", 288, 160, kFits, 13, kNoTab},
    {"TimeFree", "TabSheet1", "Free up", 16, 194, 243, 13, kNoTab},
    {"RxSpinEdit1", "TabSheet1", nullptr, 64, 192, 41, 21, 0},
    {"Label14", "TabSheet1", "MB every", 112, 194, kFits, 13, kNoTab},
    {"RxSpinEdit2", "TabSheet1", nullptr, 168, 192, 41, 21, 1},
    {"Label15", "TabSheet1", "minutes", 216, 194, kFits, 13, kNoTab},
    {"PopMenu", "TabSheet1", "Pop up menu free ups", 16, 232, 347, 13, kNoTab},
    {"RxSpinEdit3", "TabSheet1", nullptr, 128, 230, 49, 21, 3},
    {"Label19", "TabSheet1", "MB", 184, 232, kFits, 13, kNoTab},
    {"RxSpinEdit4", "TabSheet1", nullptr, 208, 230, 49, 21, 4},
    {"Label20", "TabSheet1", "MB", 264, 232, kFits, 13, kNoTab},
    {"RxSpinEdit5", "TabSheet1", nullptr, 288, 230, 49, 21, 5},
    {"Label21", "TabSheet1", "MB", 344, 232, kFits, 13, kNoTab},
    {"Button5", "TabSheet1", "Automatic", 148, 344, 75, 25, 8},
    // "Options"
    {"CheckBox7", "TabSheet2", "Always Appear on the Top", 16, 24, 145, 17, 5},
    {"CheckBox2", "TabSheet2", "Start automatically with Windows", 16, 48, 177, 17, 0},
    {"CheckBox3", "TabSheet2", "Show available RAM level in the tray icon", 16, 72, 217, 17, 1},
    {"CheckBox5", "TabSheet2", "Clear the clipboard when freeing up RAM", 16, 96, 217, 17, 4},
    {"CheckBox1", "TabSheet2", "Make a sound when freeing up RAM", 16, 120, 193, 17, 2},
    {"Edit1", "TabSheet2", nullptr, 34, 144, 231, 21, 3},
    {"SpeedButton1", "TabSheet2", nullptr, 266, 144, 23, 22, kNoTab},
};

vcl::TComponent* component(vcl::TComponent& owner, const std::string& name)
{
    if (owner.Name == name)
        return &owner;
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (owner.Components(i)->Name == name)
            return owner.Components(i);
    return nullptr;
}

std::optional<std::string> captionOf(vcl::TComponent* c)
{
    if (auto* label = dynamic_cast<vcl::TLabel*>(c))
        return label->Caption();
    if (auto* button = dynamic_cast<vcl::TButton*>(c))
        return button->Caption();
    if (auto* box = dynamic_cast<vcl::TCheckBox*>(c))
        return box->Caption();
    if (auto* group = dynamic_cast<vcl::TGroupBox*>(c))
        return group->Caption();
    if (auto* sheet = dynamic_cast<vcl::TTabSheet*>(c))
        return sheet->Caption();
    return std::nullopt;
}

TEST_F(ManagerTest, EveryControlOfTheWindowAndItsFirstTwoPagesSitsWhereItIsDesigned)
{
    auto form = open();
    std::map<std::string, std::vector<std::pair<int, std::string>>> tabOrders;  // parent → (order, name)
    for (const Placed& p : kLayout) {
        SCOPED_TRACE(p.name);
        vcl::TComponent* c = component(*form, p.name);
        ASSERT_NE(c, nullptr);
        auto* control = dynamic_cast<vcl::TControl*>(c);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name, p.parent);
        if (p.caption) {
            EXPECT_EQ(captionOf(c), std::optional<std::string>(p.caption));
        }
        if (std::string(p.parent) == "PageControl1")
            continue;  // a page fills its control below the tabs
        EXPECT_EQ(control->Left(), p.left);
        EXPECT_EQ(control->Top(), p.top);
        // The size rule: an auto-sized label takes the size of its caption in the font it has; a check
        // box is widened where its caption would be cut; everything else keeps its designed size.
        auto* label = dynamic_cast<vcl::TLabel*>(c);
        if (label && label->AutoSize()) {
            EXPECT_EQ(p.width, kFits);
        } else if (dynamic_cast<vcl::TCheckBox*>(c)) {
            EXPECT_GE(control->Width(), p.width);
            EXPECT_EQ(control->Height(), p.height);
        } else {
            EXPECT_EQ(control->Width(), p.width);
            EXPECT_EQ(control->Height(), p.height);
        }
        // What the user sees is the widget: the same place on its parent.
        EXPECT_EQ(control->Widget()->geometry().topLeft(), QPoint(p.left, p.top));
        auto* focusable = dynamic_cast<vcl::TWinControl*>(c);
        if (p.tabOrder != kNoTab) {
            ASSERT_NE(focusable, nullptr);
            EXPECT_EQ(focusable->TabOrder(), p.tabOrder);
            tabOrders[p.parent].push_back({p.tabOrder, p.name});
            EXPECT_NE(control->Widget()->focusPolicy(), Qt::NoFocus);
        }
    }
    // The pages in their order, the first shown.
    EXPECT_EQ(form->PageControl1->PageCount(), 7);
    EXPECT_EQ(form->PageControl1->Pages(0), form->TabSheet1);
    EXPECT_EQ(form->PageControl1->Pages(1), form->TabSheet2);
    EXPECT_EQ(form->PageControl1->ActivePageIndex(), 0);
    // Each parent's keyboard order has no gaps and no two controls at one place.
    for (auto& [parent, orders] : tabOrders) {
        std::sort(orders.begin(), orders.end());
        for (std::size_t i = 0; i < orders.size(); ++i)
            EXPECT_EQ(orders[i].first, static_cast<int>(i)) << parent << ": " << orders[i].second;
    }
    // The window: its caption, fixed size and title-bar buttons.
    EXPECT_EQ(form->Caption(), "Pelmora Manager");
    EXPECT_EQ(form->ClientWidth(), 404);
    EXPECT_EQ(form->ClientHeight(), 412);
    EXPECT_EQ(form->BorderStyle(), vcl::bsSingle);
    EXPECT_EQ(form->BorderIcons(), static_cast<vcl::TBorderIcons>(vcl::biSystemMenu | vcl::biMinimize));
    EXPECT_EQ(form->Widget()->minimumSize(), form->Widget()->maximumSize()) << "not resizable";
    // The window's font, 8 points of "MS Sans Serif" (11 pixels), is what every control of these pages
    // draws with.
    EXPECT_EQ(form->Font().Name, "MS Sans Serif");
    EXPECT_EQ(form->Font().Size, 8);
    for (const Placed& p : kLayout) {
        auto* control = dynamic_cast<vcl::TControl*>(component(*form, p.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Widget()->font().pixelSize(), 11) << p.name;
        EXPECT_EQ(control->Widget()->font().family(), "Liberation Sans") << p.name;
    }
}

// Tab walks the first page's controls in their keyboard order, through the widgets the user meets.
TEST_F(ManagerTest, TabWalksTheFirstPageInItsKeyboardOrder)
{
    auto form = open();
    form->Show();
    std::vector<std::string> names;
    for (const Placed& p : kLayout)
        if (std::string(p.parent) == "TabSheet1" && p.tabOrder != kNoTab)
            names.push_back(p.name);
    std::vector<std::string> expected(names.size());
    for (const Placed& p : kLayout)
        if (std::string(p.parent) == "TabSheet1" && p.tabOrder != kNoTab)
            expected[p.tabOrder] = p.name;

    // The named control a widget belongs to (the edit inside a spin edit belongs to the spin edit).
    auto owner = [&](QWidget* w) -> std::string {
        for (; w; w = w->parentWidget())
            if (std::find(names.begin(), names.end(), w->objectName().toStdString()) != names.end())
                return w->objectName().toStdString();
        return "";
    };
    std::vector<std::string> walked;
    QWidget* start = form->RxSpinEdit1->Widget();
    QWidget* w = start;
    for (int i = 0; i < 200; ++i) {
        const std::string name = owner(w);
        if (!name.empty() && (walked.empty() || walked.back() != name) &&
            std::find(walked.begin(), walked.end(), name) == walked.end())
            walked.push_back(name);
        w = w->nextInFocusChain();
        if (w == start)
            break;
    }
    EXPECT_EQ(walked, expected);
}

// A flag stored as 2 is not 1: each loads as off, with what depends on it.
TEST_F(ManagerTest, AStoredFlagOfTwoLoadsAsOff)
{
    for (const char* name :
         {"Disable_CPU_detect", "Always on Top", "AutoStart", "AutoclearClipboard", "RAMIcon", "PlaySound"})
        putInteger(name, 2);
    auto form = open();
    for (vcl::TCheckBox* box :
         {form->CheckBox6, form->CheckBox7, form->CheckBox2, form->CheckBox5, form->CheckBox3, form->CheckBox1})
        EXPECT_FALSE(box->Checked()) << box->Name;
    EXPECT_TRUE(form->RxSpinEdit7->Enabled()) << "the processor row is not greyed";
    EXPECT_TRUE(form->CPUFree->Enabled());
    EXPECT_EQ(form->FormStyle(), vcl::fsNormal);
    EXPECT_FALSE(form->Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(runEntry(), std::nullopt) << "no autostart entry";
    EXPECT_FALSE(form->Edit1->Enabled()) << "the sound row is greyed";
    EXPECT_FALSE(form->SpeedButton1->Enabled());
    EXPECT_FALSE(form->Button2->Enabled());
}

// "Always on Top" is the real window's stacking, on a shown window, both ways.
TEST_F(ManagerTest, AlwaysOnTopIsTheShownWindowsStacking)
{
    putInteger("Always on Top", 1);
    auto form = open();
    form->Show();
    QWidget* window = form->Widget();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    form->CheckBox7->SetChecked(false);
    form->Button2->Click();
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible()) << "the window stays shown";

    form->CheckBox7->SetChecked(true);
    form->Button2->Click();
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace manager_test
