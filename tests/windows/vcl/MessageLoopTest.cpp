// The application's loop is the system's: timers tick through it, posted messages reach our handler
// with our handle in the order posted, forms are real windows another process finds by class and
// caption, and the end of the session closes the main form as its close button would.
#include "DesktopMachine.h"

#include "bridge/Window.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win32/User.h"
#include "win32/Window.h"
#include "win32/windows/NativeWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vcl;

// Application is shared by the whole test program, so the fixture clears Terminated on both sides
// of each test; a flag left true would carry over into the next one. The machine member lasts as
// long as the fixture, so it is there before the first window or timer of a test.
class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override { Application->Terminated = false; }
    void TearDown() override { Application->Terminated = false; }

    // Runs the loop until Terminate, with a timer that ends it after `limitMs` whatever happens.
    void runFor(unsigned limitMs)
    {
        // The guard is local to this call, so each run of the loop gets a fresh limit.
        TTimer guard(nullptr);
        guard.SetInterval(limitMs);
        // timedOut is set here and never cleared, so a test that runs the loop twice must check
        // the first run before it starts the second.
        guard.OnTimer = [this](TComponent*) {
            timedOut = true;
            Application->Terminate();
        };
        Application->Run();
        // Cleared again so the same test can run the loop once more.
        Application->Terminated = false;
    }

    testing_windows::DesktopMachine machine;
    bool timedOut = false;
};

TEST_F(MessageLoop, ATimerTicksThroughTheRealLoopUntilDisabled)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    // The third tick ends the loop, at roughly 3 x 20 = 60 ms, far inside the 5000 ms limit, so a
    // slow machine does not fail the test.
    timer.OnTimer = [&](TComponent*) {
        if (++ticks == 3) {
            timer.SetEnabled(false);
            Application->Terminate();
        }
    };
    runFor(5000);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(ticks, 3);

    // Switched off, it stays quiet; a handler's error is the guard's, not the loop's end.
    timer.OnTimer = [&](TComponent*) { throw std::runtime_error("tick"); };
    // Running out of time is the expected result here: with the timer disabled nothing else calls
    // Terminate, so the guard ends the loop after 150 ms, long enough for several 20 ms ticks had
    // the timer still been on.
    runFor(150);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(ticks, 3);
}

TEST_F(MessageLoop, PostedMessagesReachOurHandlerWithOurHandleInOrder)
{
    struct Seen {
        HWND window;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;
    // The handler keeps the handle it is given, so the test can tell our handle from the system's.
    // The last message posted ends the loop, which leaves all three recorded when they arrive in
    // order.
    HWND window = platform::createWindow("TPUtilWindow", "", [&](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back({w, msg, wp, lp});
        if (msg == WM_USER + 2)
            Application->Terminate();
        return 0;
    });
    // The two lookups must undo each other: our handle gives the native window, and that window
    // gives our handle back.
    ASSERT_NE(platform::windows::nativeWindow(window), nullptr);
    EXPECT_EQ(platform::windows::ourWindow(platform::windows::nativeWindow(window)), window);
    EXPECT_EQ(PostMessageA(window, WM_USER, 7, -1), TRUE);
    EXPECT_EQ(PostMessageA(window, WM_NULL, 0, 0), TRUE);
    EXPECT_EQ(PostMessageA(window, WM_USER + 2, 0x10, 0x20), TRUE);
    EXPECT_TRUE(seen.empty()) << "posting runs nothing at once";
    runFor(5000);
    EXPECT_FALSE(timedOut);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(seen[0].msg, WM_USER);
    EXPECT_EQ(seen[0].wParam, 7u);
    // A negative lParam shows that the sign survives the trip through the system's queue.
    EXPECT_EQ(seen[0].lParam, -1);
    EXPECT_EQ(seen[1].msg, WM_NULL);
    EXPECT_EQ(seen[2].wParam, 0x10u);
    EXPECT_EQ(seen[2].lParam, 0x20);

    // A window that is gone takes no more messages.
    platform::destroyWindow(window);
    // The variable still holds the old handle value, but it names no window now, so posting
    // reports FALSE and the lookup gives null.
    EXPECT_EQ(PostMessageA(window, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(platform::windows::nativeWindow(window), nullptr);
}

TEST_F(MessageLoop, OurWindowsAreRealWindowsOfTheirClassThatGoWithThem)
{
    // The search covers the windows of the whole desktop, so the fixture's address goes into the
    // caption to keep other windows from matching.
    const std::string caption = "Pelmora window " + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    HWND window = platform::createWindow("TPelmoraTestWindow", caption, nullptr);
    void* native = platform::bridge::findWindow("TPelmoraTestWindow", caption.c_str());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native, platform::windows::nativeWindow(window));
    platform::destroyWindow(window);
    EXPECT_EQ(platform::bridge::findWindow("TPelmoraTestWindow", caption.c_str()), nullptr);
    // The native handle was saved before the window went, so this checks that the way back from a
    // stale handle is forgotten too.
    EXPECT_EQ(platform::windows::ourWindow(native), nullptr);
}

TEST_F(MessageLoop, ProcessMessagesRunsWhatWaitsAndReturns)
{
    int handled = 0;
    HWND window = platform::createWindow("TPUtilWindow", "", [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        return 0;
    });
    PostMessageA(window, WM_USER, 0, 0);
    PostMessageA(window, WM_USER, 0, 0);
    // No guard timer here: ProcessMessages has to come back by itself once the queue is empty,
    // with both messages handled and Terminated untouched.
    Application->ProcessMessages();
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(Application->Terminated);
    platform::destroyWindow(window);
}

class Form1 : public TForm {
public:
    explicit Form1(TComponent* owner) : TForm(owner, "TForm1") {}
};

TEST_F(MessageLoop, AHiddenFormIsFoundByTheSystemsFindWindow)
{
    const std::string caption = "Pelmora test " + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    void* found = nullptr;
    {
        // The inner block ends the form's life, so the last search runs after its destructor. The
        // form is never shown; its window must exist all the same.
        Form1 form(nullptr);
        form.SetCaption(caption);
        found = platform::bridge::findWindow("TForm1", caption.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, static_cast<void*>(form.Handle()));
        EXPECT_EQ(FindWindowA("TForm1", caption.c_str()), form.Handle());
        EXPECT_EQ(platform::bridge::findWindow("TForm2", caption.c_str()), nullptr);
        // The whole caption has to match: one extra letter finds nothing.
        EXPECT_EQ(FindWindowA("TForm1", (caption + "x").c_str()), nullptr);
    }
    EXPECT_EQ(platform::bridge::findWindow("TForm1", caption.c_str()), nullptr) << "gone with the form";
}

TEST_F(MessageLoop, TheEndOfTheSessionClosesTheMainFormAsClosingDoes)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    Application->Initialize(argc, argv);
    Form1* form = nullptr;
    Application->CreateForm(form);
    Application->ShowMainForm = false;
    bool destroyed = false;
    // Run frees the form, so the pointer must not be followed after the loop; this flag, which
    // outlives the form, carries the result out.
    form->OnDestroy = [&](TComponent*) { destroyed = true; };
    // The system sends WM_ENDSESSION (0x16) to every top-level window: wParam FALSE when the end was
    // called off, TRUE when the session ends. Other messages with a nonzero wParam end nothing.
    bool openAfterOthers = false;
    // The handler captures window by reference and reads it only when a message arrives, by which
    // time createWindow has returned and the variable is set.
    HWND window = platform::createWindow("TPUtilWindow", "", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 5) {
            openAfterOthers = !Application->Terminated && Application->MainForm == form;
            // The real end of the session is posted from here, after the state has been recorded,
            // so the form cannot be closed before openAfterOthers is taken.
            platform::bridge::postMessage(platform::windows::nativeWindow(window), 0x16, 1, 0);
        }
        return 0;
    });
    void* native = platform::windows::nativeWindow(window);
    // Messages arrive in posting order, so the WM_USER + 5 probe comes after the called-off end
    // and the ordinary message, and sees whether either of them closed the form.
    platform::bridge::postMessage(native, 0x16, 0, 0);
    platform::bridge::postMessage(native, WM_USER, 1, 0);
    platform::bridge::postMessage(native, WM_USER + 5, 1, 0);
    runFor(5000);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(openAfterOthers);
    EXPECT_TRUE(destroyed) << "Run frees its forms whichever way the loop ended";
    EXPECT_EQ(Application->MainForm, nullptr);
    platform::destroyWindow(window);
}

}  // namespace
