// Forms and the application: the window list entry, border and stacking, closing, the message box and
// the file chooser.
#include "vcl/Forms.h"
#include "vcl/Dialogs.h"

#include "GuiApplication.h"
#include "TestMachine.h"
#include "win32/User.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace vcl;

namespace {

// Follows what a form or a dialog call does outside itself: in the window list that FindWindowA
// searches, in the flags and geometry of the Qt widget, and in the test machine's dialogs. Those
// dialogs record the boxes they are asked for and take their answers from what a test queued
// before; with nothing queued, a question comes back as No and a file choice as cancelled. The
// record grows through a test, so a test either counts from its start or clears it before the next
// step.
class FormsTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_machine::ensureGuiApplication(); }
    testing_machine::TestMachine machine;
};

TEST_F(FormsTest, AFormIsFoundByItsClassAndCaptionForItsWholeLife)
{
    auto form = std::make_unique<TForm>(nullptr, "TForm1");
    // The class alone does not match: the form exists here, but not yet under this caption.
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), nullptr);
    form->SetCaption("Pelmora Manager");
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), form->Handle()) << "hidden, and already there";
    EXPECT_EQ(FindWindowA("TForm2", "Pelmora Manager"), nullptr);
    EXPECT_EQ(form->Widget()->windowTitle(), "Pelmora Manager");
    // The entry has to go with the form, or a search would hand out the handle of a window that no
    // longer exists.
    form.reset();
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), nullptr);
}

TEST_F(FormsTest, FixedBorderStaysOnTopWhenAsked)
{
    TForm form(nullptr, "TForm1");
    form.SetClientWidth(404);
    form.SetClientHeight(412);
    form.SetBorderStyle(bsSingle);
    form.SetBorderIcons(biSystemMenu | biMinimize);
    QWidget* w = form.Widget();
    // Qt has no border style that forbids resizing, so the fixed size shows as a minimum and a
    // maximum that are both the client size.
    EXPECT_EQ(w->minimumSize(), QSize(404, 412));
    EXPECT_EQ(w->maximumSize(), QSize(404, 412));
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowStaysOnTopHint);

    // Shown before the style changes, because Qt hides a window whose flags are set anew and
    // SetFormStyle has to bring it back.
    form.Show();
    form.SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isVisible()) << "the change does not hide the shown window";
    form.SetFormStyle(fsNormal);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(FormsTest, CentredFormsOpenInTheMiddleOfTheDesktop)
{
    TForm form(nullptr, "TForm1");
    form.SetClientWidth(404);
    form.SetClientHeight(412);
    form.SetBorderStyle(bsSingle);
    form.SetPosition(poDesktopCenter);
    form.Show();
    const QRect desk = form.Widget()->screen()->geometry();
    // The client size is centred on the whole screen, not on the area that panels leave free. On a
    // desktop 800 wide the left edge would be (800 - 404) / 2 = 198.
    EXPECT_EQ(form.Left(), desk.x() + (desk.width() - 404) / 2);
    EXPECT_EQ(form.Top(), desk.y() + (desk.height() - 412) / 2);
}

TEST_F(FormsTest, ClosingHidesTheFormAndTheTitleBarDoesTheSame)
{
    TForm form(nullptr, "TForm1");
    form.Show();
    EXPECT_TRUE(form.Visible());
    // The close starts at the widget here, and the form's Visible has to follow it.
    form.Widget()->close(); // the title bar's button
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Widget()->isVisible());
}

TEST_F(FormsTest, OnCreateErrorsAreShownAndTheFormStillExists)
{
    struct Failing : TForm {
        explicit Failing(TComponent* owner) : TForm(owner, "TFailing")
        {
            // The handler has to be in place before DoCreate runs it. If the error left DoCreate,
            // it would leave this constructor too and there would be no form.
            OnCreate = [](TComponent*) { throw std::runtime_error("Unable to write to SYSTEM.INI"); };
            DoCreate();
        }
    };
    Failing form(nullptr);
    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Unable to write to SYSTEM.INI"});
}

TEST_F(FormsTest, MessageDlgAsksThroughTheDialogsAndGivesTheFrameworksResults)
{
    // One answer for two questions: the first call uses it up, and the second gets mrNo although
    // its default button is Yes.
    machine.dialogs.setNextAnswer(platform::DialogButton::Yes);
    EXPECT_EQ(MessageDlg("Do you want to restart your computer now?", mtConfirmation, {mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(MessageDlg("Do you want to restart your computer now?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    ASSERT_EQ(machine.dialogs.shown.size(), 2u);
    EXPECT_EQ(machine.dialogs.shown[0].kind, "confirm");
    EXPECT_EQ(machine.dialogs.shown[0].title, "Confirm");
    EXPECT_EQ(machine.dialogs.shown[0].message, "Do you want to restart your computer now?");
    EXPECT_EQ(machine.dialogs.shown[0].type, platform::DialogType::Confirmation) << "the question icon";
    EXPECT_EQ(machine.dialogs.shown[0].defaultButton, platform::DialogButton::Yes);

    // A question whose stray Return must answer No names No as its default; Yes still counts.
    machine.dialogs.setNextAnswer(platform::DialogButton::Yes);
    EXPECT_EQ(MessageDlg("Do you want to restart your computer now?", mtConfirmation, {mbYes, mbNo}, 0, mbNo), mrYes);
    ASSERT_EQ(machine.dialogs.shown.size(), 3u);
    EXPECT_EQ(machine.dialogs.shown[2].defaultButton, platform::DialogButton::No);
}

// Every box is made for the form in use, so it stacks above it (above a form that stays on top, too);
// with no form shown (the tray monitor) it has no owner and comes forward by itself.
TEST_F(FormsTest, BoxesBelongToTheFormShownAndToNoneWhenNoFormIsShown)
{
    auto ask = [] { MessageDlg("Do you want to restart your computer now?", mtConfirmation, {mbYes, mbNo}, 0); };
    auto tell = [] { MessageDlg("Unable to write to SYSTEM.INI", mtError, {mbOK}, 0); };
    auto choose = [] {
        TOpenDialog dialog(nullptr);
        dialog.Execute();
    };
    auto fail = [] { Application->ShowException(std::runtime_error("Unable to write to SYSTEM.INI")); };

    // Made but never shown, so it must not become the owner of a box.
    TForm hidden(nullptr, "TForm1");
    // The plus sign turns each lambda into a plain function pointer, which gives the list a single
    // element type.
    for (const auto& show : {+ask, +tell, +choose, +fail})
        show();
    for (const auto& box : machine.dialogs.shown)
        EXPECT_EQ(box.owner, nullptr) << box.kind;

    TForm first(nullptr, "TForm2");
    TForm second(nullptr, "TForm3");
    first.Show();
    second.SetFormStyle(fsStayOnTop);
    second.Show();
    machine.dialogs.shown.clear();
    for (const auto& show : {+ask, +tell, +choose, +fail})
        show();
    ASSERT_EQ(machine.dialogs.shown.size(), 4u);
    for (const auto& box : machine.dialogs.shown)
        EXPECT_EQ(box.owner, second.Widget()) << box.kind;

    // With the form in use closed, the next box has to go to the other visible form, not to the
    // closed one and not to none.
    second.Close();
    machine.dialogs.shown.clear();
    ask();
    ASSERT_EQ(machine.dialogs.shown.size(), 1u);
    EXPECT_EQ(machine.dialogs.shown[0].owner, first.Widget()) << "the one still shown";
}

TEST_F(FormsTest, OpenDialogGivesWindowsPathsAndKeepsTheNameWhenCancelled)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Microsoft Waveform Audio (*.WAV)|*.wav";
    const auto host = machine.prefix().driveC() / "ding.wav";
    // The chooser answers with a host path inside the prefix's drive C; Execute has to turn it
    // into the Windows path.
    machine.dialogs.nextFiles.push_back(host.string());
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "C:\\ding.wav");
    EXPECT_EQ(machine.dialogs.shown.back().message, "Microsoft Waveform Audio (*.WAV)|*.wav");

    // FileName still holds the earlier choice, and a cancelled dialog must leave it alone.
    EXPECT_FALSE(dialog.Execute()); // cancelled
    EXPECT_EQ(dialog.FileName, "C:\\ding.wav");
}

} // namespace
