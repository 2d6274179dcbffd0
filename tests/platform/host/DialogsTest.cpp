// The host's message boxes as they are shown, on the offscreen platform: the confirmation's icon, its
// default and escape buttons answered with real key presses, and the stacking over the owner.
#include "host/Dialogs.h"

#include "GuiApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using platform::DialogButton;
using platform::DialogType;
using namespace platform::host;

namespace {

class HostDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { testing_machine::ensureGuiApplication(); }

    // Runs the box as the service runs it (exec) and presses `key` in it once it is up; the answer.
    static DialogButton answerWithKey(QMessageBox& box, int key)
    {
        QTimer::singleShot(0, &box, [&box, key] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            // Where the keyboard goes in the box: the widget that has its focus.
            QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        });
        // A box that is not answered must not hang the test.
        QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
        return answerOf(box.exec());
    }
};

TEST_F(HostDialogsTest, AConfirmationAsksWithTheQuestionIconYesAsDefaultAndEscapeAnsweringNo)
{
    auto box = makeQuestionBox(nullptr, "Confirm", "Do you want to shut down your computer now?",
                               DialogType::Confirmation, DialogButton::Yes);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->windowTitle(), "Confirm");
    EXPECT_EQ(box->text(), "Do you want to shut down your computer now?");
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Yes);
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);

    EXPECT_EQ(answerWithKey(*box, Qt::Key_Escape), DialogButton::No);
    auto again = makeQuestionBox(nullptr, "Confirm", "?", DialogType::Confirmation, DialogButton::Yes);
    EXPECT_EQ(answerWithKey(*again, Qt::Key_Return), DialogButton::Yes);
    auto noFirst = makeQuestionBox(nullptr, "Confirm", "?", DialogType::Confirmation, DialogButton::No);
    EXPECT_EQ(answerWithKey(*noFirst, Qt::Key_Return), DialogButton::No);
}

TEST_F(HostDialogsTest, EachKindHasItsIcon)
{
    const std::pair<DialogType, QMessageBox::Icon> kinds[] = {
        {DialogType::Warning, QMessageBox::Warning},
        {DialogType::Error, QMessageBox::Critical},
        {DialogType::Information, QMessageBox::Information},
        {DialogType::Confirmation, QMessageBox::Question},
    };
    for (const auto& [type, icon] : kinds)
        EXPECT_EQ(makeQuestionBox(nullptr, "t", "m", type, DialogButton::Yes)->icon(), icon);
    auto error = makeErrorBox(nullptr, "Manager", "Unable to write to SYSTEM.INI");
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
    EXPECT_EQ(error->standardButtons(), QMessageBox::Ok);
}

// A box belongs to its owner's window (the window manager keeps it above the owner), and stays on top
// when the owner does, so an "Always on Top" window never covers its own box.
TEST_F(HostDialogsTest, ABoxStacksAboveItsOwnerAndAboveAnOwnerThatStaysOnTop)
{
    QWidget window;
    QWidget* child = new QWidget(&window);
    window.show();
    for (const bool onTop : {false, true}) {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window.show();
        auto question = makeQuestionBox(child, "Confirm", "?", DialogType::Confirmation, DialogButton::Yes);
        auto error = makeErrorBox(&window, "Manager", "!");
        for (QMessageBox* box : {question.get(), error.get()}) {
            EXPECT_EQ(box->parentWidget(), &window) << "the owner's window, not the control";
            EXPECT_TRUE(box->isWindow());
            EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
            box->show();
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle());
            box->hide();
        }
    }
}

// The tray monitor shows no window, so nothing brings its questions forward but themselves.
TEST_F(HostDialogsTest, ABoxWithoutAnOwnerActivatesItself)
{
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    auto box = makeQuestionBox(nullptr, "Confirm", "Do you want to restart your computer now?",
                               DialogType::Confirmation, DialogButton::Yes);
    EXPECT_EQ(box->parentWidget(), nullptr);
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), box.get());
}

}  // namespace
