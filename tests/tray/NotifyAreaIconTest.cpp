// TNotifyAreaIcon on the fake notification area: what the shell is told and when, the mouse messages
// the shell sends turned into events and defaults, the menu's place, and the program-wide
// ShowApplication.
#include "tray/NotifyAreaIcon.h"

#include "machine/FakeDisplay.h"
#include "machine/FakeNotificationArea.h"
#include "machine/GuiApplication.h"
#include "Machine.h"
#include "vcl/Forms.h"
#include "win32/Gdi.h"
#include "win32/GdiObjects.h"
#include "win32/Shell.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_machine::FakeNotificationArea;

// A popup menu that records where it was asked to open instead of opening.
class RecordingMenu : public vcl::TPopupMenu {
public:
    using vcl::TPopupMenu::TPopupMenu;
    // Alignment is copied at the moment of the call, so a test sees the value the menu had when it
    // was opened, even if it changes afterwards.
    struct Opened {
        int x, y;
        vcl::TPopupAlignment alignment;
    };
    std::vector<Opened> opened;
    // The base Popup is not called, so no menu is shown and control returns at once to the code
    // that asked for it.
    void Popup(int X, int Y) override { opened.push_back({X, Y, Alignment}); }

    // The items get the menu's own owner rather than the menu itself, so for the menus made here
    // the fixture's owner frees both. A caption of "-" stands for a separator.
    void addItems(const std::vector<std::string>& captions)
    {
        for (const auto& caption : captions) {
            auto* item = new vcl::TMenuItem(Owner());
            item->Caption = caption;
            Items->Add(item);
        }
    }
};

// Colours are 0xAARRGGBB, so a leading FF makes the image opaque. The image is registered with the
// platform layer, which gives back the handle that tests compare with what the shell received.
HICON makeIcon(QRgb colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return platform::gdi::addIcon(image);
}

class NotifyAreaIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current machine has to be saved before the fake one goes in. Otherwise TearDown
        // would reinstall pointers to members of a fixture that is about to be destroyed.
        m_saved = platform::machine();
        platform::Machine m;
        m.notificationArea = &area;
        m.display = &display;
        platform::installMachine(m);
        // This root component owns the icon and the menus the tests make, so resetting it stands
        // for closing the form they sit on.
        owner = std::make_unique<vcl::TComponent>(nullptr);
        icon = new TNotifyAreaIcon(owner.get());
    }
    void TearDown() override
    {
        // The icon goes first, while the fake area is still installed, so the NIM_DELETE of an
        // icon left visible is recorded there and does not reach the restored machine. In a test
        // that has already reset the owner this does nothing.
        owner.reset();
        // The application object outlives each test, so an icon handle set on it would otherwise
        // become the fallback icon of the next one.
        vcl::Application->Icon->SetHandle(nullptr);
        platform::installMachine(m_saved);
    }

    // The events raised, in order, as "down L", "click R", "dblclick M", "up L", "move".
    std::vector<std::string> recordEvents(bool clickDefault = true, bool doubleClickDefault = true)
    {
        // A second call starts a new recording and replaces the handlers. Tests read the `events`
        // member, which the handlers fill as messages arrive.
        events.clear();
        // Indexed by the TMouseButton value, so the order must stay left, right, middle.
        static const char* names[] = {"L", "R", "M"};
        icon->OnMouseDown = [this](vcl::TComponent* s, vcl::TMouseButton b) {
            EXPECT_EQ(s, icon);
            events.push_back(std::string("down ") + names[b]);
        };
        icon->OnMouseUp = [this](vcl::TComponent*, vcl::TMouseButton b) { events.push_back(std::string("up ") + names[b]); };
        icon->OnMouseMove = [this](vcl::TComponent*) { events.push_back("move"); };
        // The flag arrives as true, meaning the default action will follow. Writing false to it
        // cancels that action, such as opening the menu on a right click.
        icon->OnClick = [this, clickDefault](vcl::TComponent*, vcl::TMouseButton b, bool& d) {
            EXPECT_TRUE(d);
            d = clickDefault;
            events.push_back(std::string("click ") + names[b]);
        };
        icon->OnDoubleClick = [this, doubleClickDefault](vcl::TComponent*, vcl::TMouseButton b, bool& d) {
            EXPECT_TRUE(d);
            d = doubleClickDefault;
            events.push_back(std::string("dblclick ") + names[b]);
        };
        return events;
    }

    FakeNotificationArea area;
    testing_machine::FakeDisplay display;
    std::unique_ptr<vcl::TComponent> owner;
    // Not owned here: `owner` deletes it, and the pointer must not be used after owner.reset().
    TNotifyAreaIcon* icon = nullptr;
    std::vector<std::string> events;

private:
    platform::Machine m_saved;
};

// The steps run on one icon and build on each other, so their order matters: "same hint" sends
// nothing only because the step before it stored that text.
TEST_F(NotifyAreaIconTest, TheShellIsToldOfEachChangeAndOnlyThen)
{
    HICON first = makeIcon(0xFFFF0000);
    HICON second = makeIcon(0xFF00FF00);
    auto other = std::make_unique<vcl::TIcon>();
    other->SetHandle(first);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<DWORD> messages;
    };
    // Hint and visibility are compared with the stored value, and an equal one sends nothing. Icon
    // writes are not compared, so the same image gives NIM_MODIFY again. Changes made while hidden
    // are sent as well, although the area holds no icon yet.
    const std::vector<Step> steps = {
        {"made", [] {}, {}},
        {"hint while hidden", [&] { icon->SetHint("Pelmora (23 MB)"); }, {NIM_MODIFY}},
        {"same hint", [&] { icon->SetHint("Pelmora (23 MB)"); }, {}},
        {"shown", [&] { icon->SetVisible(true); }, {NIM_ADD}},
        {"shown again", [&] { icon->SetVisible(true); }, {}},
        {"new hint", [&] { icon->SetHint("Pelmora (24 MB)"); }, {NIM_MODIFY}},
        {"Icon written", [&] { icon->SetIcon(other.get()); }, {NIM_MODIFY}},
        {"same image written again", [&] { icon->SetIcon(other.get()); }, {NIM_MODIFY}},
        {"icon object given a handle", [&] { icon->Icon()->SetHandle(second); }, {NIM_MODIFY}},
        {"hidden", [&] { icon->SetVisible(false); }, {NIM_DELETE}},
        {"hidden again", [&] { icon->SetVisible(false); }, {}},
        {"shown once more", [&] { icon->SetVisible(true); }, {NIM_ADD}},
        {"freed while shown", [&] { owner.reset(); }, {NIM_DELETE}},
    };
    for (const Step& step : steps) {
        // Clearing before each step leaves only that step's own messages to compare, so a surplus
        // message fails the test just as a missing one does.
        area.messages.clear();
        step.act();
        std::vector<DWORD> sent;
        for (const auto& m : area.messages)
            sent.push_back(m.message);
        EXPECT_EQ(sent, step.messages) << step.what;
    }
    // The last step freed the icon, so an empty area shows that its NIM_DELETE matched the icon
    // that was added.
    EXPECT_EQ(area.iconCount(), 0u);
}

TEST_F(NotifyAreaIconTest, EveryMessageCarriesTheWholeRecord)
{
    HICON image = makeIcon(0xFF0000FF);
    icon->Icon()->SetHandle(image);
    icon->SetHint("Pelmora (23 MB)");
    icon->SetVisible(true);
    icon->SetVisible(false);
    // In order: the handle, the hint, showing and hiding. The first two are sent although the icon
    // is not visible yet.
    ASSERT_EQ(area.messages.size(), 4u);  // modify, modify, add, delete
    HWND window = area.messages[0].icon.window;
    ASSERT_NE(window, nullptr);
    for (const auto& m : area.messages) {
        EXPECT_EQ(m.icon.window, window);
        EXPECT_EQ(m.icon.id, 0u);
        // All three flags are set even on NIM_DELETE, since one record is used for each kind of
        // message.
        EXPECT_EQ(m.icon.flags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        // 1024 is 0x400, the value of WM_USER. The shell's mouse messages come back to the window
        // under this number.
        EXPECT_EQ(m.icon.callbackMessage, 1024u);
        EXPECT_EQ(m.icon.icon, image);
    }
    EXPECT_EQ(area.messages[0].icon.tip, "");  // the icon was given before the hint
    EXPECT_EQ(area.messages[3].icon.tip, "Pelmora (23 MB)");
}

TEST_F(NotifyAreaIconTest, AnEmptyIconShowsTheApplicationsIcon)
{
    HICON application = makeIcon(0xFF808080);
    vcl::Application->Icon->SetHandle(application);
    icon->SetVisible(true);
    ASSERT_EQ(area.messages.size(), 1u);
    EXPECT_EQ(area.messages[0].icon.icon, application);

    // And with no application icon either, the shell is given none.
    vcl::Application->Icon->SetHandle(nullptr);
    // The new hint is there to make the component send another record, in which the icon to use is
    // worked out afresh.
    icon->SetHint("x");
    EXPECT_EQ(area.messages.back().icon.icon, nullptr);
}

TEST_F(NotifyAreaIconTest, TheHintIsCutTo63CharactersAndAtAZeroByte)
{
    // 63 characters and the closing zero fill a 64-byte tip, so 7 of these 70 are dropped.
    const std::string seventy(70, 'h');
    icon->SetVisible(true);
    icon->SetHint(seventy);
    EXPECT_EQ(area.messages.back().icon.tip, std::string(63, 'h'));
    EXPECT_EQ(icon->Hint(), std::string(63, 'h'));

    // The stored hint is the cut one, so the same long text differs from it every time.
    area.messages.clear();
    icon->SetHint(seventy);
    ASSERT_EQ(area.messages.size(), 1u);
    EXPECT_EQ(area.messages[0].message, NIM_MODIFY);
    // This text equals the stored, cut hint, so nothing is sent and the count stays at 1.
    icon->SetHint(std::string(63, 'h'));
    EXPECT_EQ(area.messages.size(), 1u);

    // The length of 12 counts 6 letters, the zero and 5 more letters. Without it the string
    // constructor itself would stop at the zero and the component's cut would not be tested.
    icon->SetHint(std::string("before\0after", 12));
    EXPECT_EQ(area.messages.back().icon.tip, "before");
    EXPECT_EQ(icon->Hint(), "before");
}

// Visible follows what was asked for, not what the shell answered. Once the add has been refused,
// SetVisible(true) finds the value unchanged and sends nothing, even with the area back.
TEST_F(NotifyAreaIconTest, ARefusedIconCountsAsVisibleAndIsNotAddedAgain)
{
    area.noArea = true;
    icon->SetVisible(true);
    EXPECT_TRUE(icon->Visible());
    area.noArea = false;
    icon->SetHint("Pelmora (23 MB)");
    icon->SetVisible(true);
    ASSERT_EQ(area.messages.size(), 2u);
    EXPECT_EQ(area.messages[0].message, NIM_ADD);
    EXPECT_FALSE(area.messages[0].result);
    EXPECT_EQ(area.messages[1].message, NIM_MODIFY);
    // The area exists again by now, but the icon was never added to it, so there is nothing to
    // modify.
    EXPECT_FALSE(area.messages[1].result);
}

TEST_F(NotifyAreaIconTest, FreedWhileHiddenTellsTheShellNothing)
{
    // Nothing has cleared the record before this, so the test also shows that creating the
    // component sends no message.
    owner.reset();
    EXPECT_TRUE(area.messages.empty());
}

TEST_F(NotifyAreaIconTest, MouseMessagesBecomeEvents)
{
    auto* menu = new RecordingMenu(owner.get());
    menu->addItems({"One"});
    icon->SetPopupMenu(menu);
    icon->SetVisible(true);

    struct Case {
        std::vector<UINT> messages;
        std::vector<std::string> events;
        // How many times the menu was asked to open during the case.
        std::size_t menus;
    };
    // A release raises the click before the button-up event. It needs no press before it: a lone
    // WM_LBUTTONUP is already a click, and so is the release that ends a double click.
    const std::vector<Case> cases = {
        {{WM_MOUSEMOVE}, {"move"}, 0},
        {{WM_LBUTTONDOWN}, {"down L"}, 0},
        {{WM_LBUTTONUP}, {"click L", "up L"}, 0},
        {{WM_RBUTTONDOWN}, {"down R"}, 0},
        {{WM_RBUTTONUP}, {"click R", "up R"}, 1},
        {{WM_MBUTTONDOWN, WM_MBUTTONUP}, {"down M", "click M", "up M"}, 0},
        // A double click as the shell sends it: down, up, double-click, up.
        {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         {"down L", "click L", "up L", "dblclick L", "click L", "up L"}, 0},
        // The right button's double-click has no default, but each release is a click and opens the menu.
        {{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
         {"down R", "click R", "up R", "dblclick R", "click R", "up R"}, 2},
        {{WM_MBUTTONDBLCLK}, {"dblclick M"}, 0},
        // Other values in the callback are ignored.
        {{0x020A, 0x0100, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        // The double-click default is refused so that the left double-click case does not go on to
        // show the application.
        recordEvents(true, false);
        menu->opened.clear();
        for (UINT m : c.messages)
            area.mouse({m});
        EXPECT_EQ(events, c.events) << "first message 0x" << std::hex << c.messages.front();
        EXPECT_EQ(menu->opened.size(), c.menus) << "first message 0x" << std::hex << c.messages.front();
    }
}

TEST_F(NotifyAreaIconTest, OtherWindowMessagesGoToTheDefaultHandler)
{
    recordEvents();
    icon->SetVisible(true);
    HWND window = area.messages.back().icon.window;
    // Both calls carry WM_LBUTTONUP where the callback would have its mouse message, so only the
    // differing message number keeps them from becoming a click.
    EXPECT_EQ(SendMessageA(window, WM_NULL, 0, WM_LBUTTONUP), 0);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, WM_LBUTTONUP), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(NotifyAreaIconTest, AClickHandlerCanKeepTheMenuShut)
{
    auto* menu = new RecordingMenu(owner.get());
    menu->addItems({"One"});
    icon->SetPopupMenu(menu);
    icon->SetVisible(true);
    // The click handler answers false, and the right release that otherwise opens the menu leaves
    // it shut.
    recordEvents(false, true);
    area.mouse({WM_RBUTTONDOWN, WM_RBUTTONUP});
    EXPECT_TRUE(menu->opened.empty());
}

TEST_F(NotifyAreaIconTest, TheMenuOpensAboveAndLeftOfTheCursor)
{
    // 13 items, 3 of them separators, 18 pixels each: the menu's top right corner 234 pixels above.
    auto* menu = new RecordingMenu(owner.get());
    menu->addItems({"Restart Windows", "Suspend Windows", "Shutdown Windows", "-", "Clear Clipboard", "-",
                    "Free up 8 MB", "Free up 4 MB", "Free up 2 MB", "-", "Disable Pelmora", "Open Pelmora ",
                    "Close Pelmora"});
    icon->SetPopupMenu(menu);
    icon->SetVisible(true);
    HWND window = area.messages.back().icon.window;
    display.cursor = POINT{1000, 740};
    display.metrics[SM_CYMENUSIZE] = 18;

    // The calls and their order, from the relay trace.
    const auto trace = std::filesystem::temp_directory_path() / ("notifyarea-trace-" + std::to_string(getpid()));
    // The variable takes effect through configure(), which is why it is called after setting and
    // again after unsetting. Only the one mouse message in between is traced, and the process id
    // in the file name keeps parallel runs apart.
    setenv("PELMORA_TRACE", trace.c_str(), 1);
    platform::trace::configure();
    area.mouse({WM_RBUTTONUP});
    unsetenv("PELMORA_TRACE");
    platform::trace::configure();

    ASSERT_EQ(menu->opened.size(), 1u);
    EXPECT_EQ(menu->opened[0].x, 1000);
    // Separators count as full items: 13 times 18 is 234, which puts the menu at 740 - 234 = 506.
    EXPECT_EQ(menu->opened[0].y, 740 - 234);
    EXPECT_EQ(menu->opened[0].alignment, vcl::paRight);
    EXPECT_EQ(GetForegroundWindow(), window);

    std::vector<std::string> lines;
    std::ifstream in(trace);
    // Lines starting with SendMessageA are left out, so the comparison covers only the calls
    // listed below.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SendMessageA", 0) != 0)
            lines.push_back(line);
    std::filesystem::remove(trace);
    const std::string w = platform::trace::ptr(window);
    // Windows wants the window in the foreground before a notification icon's menu opens, and a
    // WM_NULL (message 0) posted afterwards, or the menu may not close when the user clicks
    // elsewhere. The recording menu writes no line of its own, so its place among these calls is
    // not checked here.
    const std::vector<std::string> expected = {
        "GetCursorPos({x=1000, y=740}) = 1",
        "SetForegroundWindow(" + w + ") = 1",
        "GetSystemMetrics(55) = 18",
        "PostMessageA(" + w + ", 0, 0x0, 0x0) = 1",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(NotifyAreaIconTest, AFreedMenuIsForgotten)
{
    auto* menu = new RecordingMenu(owner.get());
    icon->SetPopupMenu(menu);
    // Deleted directly while the icon still refers to it. The icon has to drop its pointer, or the
    // right click below would reach a dead object.
    delete menu;
    EXPECT_EQ(icon->PopupMenu(), nullptr);
    icon->SetVisible(true);
    area.mouse({WM_RBUTTONUP});  // no menu, nothing to open

    // A menu of another owner is not the component's business to watch; one it does not hold is
    // ignored too.
    auto* held = new RecordingMenu(owner.get());
    icon->SetPopupMenu(held);
    // This menu has the same owner as the held one but was never given to the icon, so its
    // destruction must leave the held pointer alone.
    delete new RecordingMenu(owner.get());
    EXPECT_EQ(icon->PopupMenu(), held);
}

TEST_F(NotifyAreaIconTest, ALeftDoubleClickShowsTheApplicationUnlessTheHandlerSaysNo)
{
    testing_machine::ensureGuiApplication();
    auto form = std::make_unique<vcl::TForm>(nullptr, "TForm1");
    // The main form and its flag belong to the whole process. They are put back at the end, before
    // the local form is destroyed, so the checks in between use EXPECT, which does not leave the
    // test early.
    vcl::TForm* savedMain = vcl::Application->MainForm;
    const bool savedShow = vcl::Application->ShowMainForm;
    vcl::Application->MainForm = form.get();
    icon->SetShowApplication(false);
    icon->SetVisible(true);

    recordEvents(true, false);
    area.mouse({WM_LBUTTONDBLCLK});
    EXPECT_FALSE(icon->ShowApplication());
    EXPECT_FALSE(form->Visible());

    // With no handler the default goes ahead, but only the left button has one: the middle and
    // right double clicks leave the application hidden.
    icon->OnDoubleClick = nullptr;
    area.mouse({WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK});
    EXPECT_FALSE(icon->ShowApplication());

    area.mouse({WM_LBUTTONDBLCLK});
    EXPECT_TRUE(icon->ShowApplication());
    // Showing the application sets the program-wide flag and makes the main form visible; the
    // value false below undoes both.
    EXPECT_TRUE(vcl::Application->ShowMainForm);
    EXPECT_TRUE(form->Visible());

    icon->SetShowApplication(false);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(vcl::Application->ShowMainForm);
    vcl::Application->MainForm = savedMain;
    vcl::Application->ShowMainForm = savedShow;
}

// Two icons read and write one value, so a change made through either is seen through the other.
TEST_F(NotifyAreaIconTest, ShowApplicationIsOneForTheWholeProgram)
{
    auto* second = new TNotifyAreaIcon(owner.get());
    icon->SetShowApplication(true);
    EXPECT_TRUE(second->ShowApplication());
    second->SetShowApplication(false);
    EXPECT_FALSE(icon->ShowApplication());
    // Loaded writes the shared value again; it does not reset it.
    icon->SetShowApplication(true);
    // Called by hand here; the VCL calls Loaded once a component has been read from its form. The
    // value true was set through the other icon and has to survive it.
    second->Loaded();
    EXPECT_TRUE(icon->ShowApplication());
    icon->SetShowApplication(false);
    // SetShowApplication(false) also turns this flag off, so it is set back by hand for the tests
    // that follow.
    vcl::Application->ShowMainForm = true;
}

}  // namespace
