// Window messages: sent at once, posted through the Qt event loop in order, dropped for a window that
// has gone; showing and activating; the pointer and the metrics through the machine's display.
#include "win32/Window.h"

#include "machine/FakeDialogs.h"
#include "machine/FakeDisplay.h"
#include "machine/GuiApplication.h"
#include "Machine.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

namespace {

// Checks the window calls against a machine whose display and dialogs are fakes, so no real
// desktop takes part. Before each test the fixture keeps the installed machine and puts in one
// that points at its own fakes, and afterwards it puts the kept one back. The tests give windows
// handlers or callbacks that note what reaches them. A sent message has its answer at once, while
// a posted one waits until the test runs Qt's event loop.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_machine::ensureGuiApplication();
        // Must come before the install below; otherwise TearDown would put back pointers to fakes
        // that die with the fixture.
        m_saved = platform::machine();
        platform::Machine m;
        m.display = &display;
        m.dialogs = &dialogs;
        platform::installMachine(m);
    }
    void TearDown() override { platform::installMachine(m_saved); }

    // A window that records "msg:wParam:lParam" and answers msg + 1.
    HWND recorder(std::vector<std::string>& log)
    {
        // The handler keeps a reference to the log, so the vector has to outlive the window.
        return platform::createWindow("Recorder", "", [&log](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            log.push_back(std::to_string(msg) + ":" + std::to_string(w) + ":" + std::to_string(l));
            return msg + 1;
        });
    }

    testing_machine::FakeDisplay display;
    testing_machine::FakeDialogs dialogs;

private:
    platform::Machine m_saved;
};

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesFromTheLoopInOrder)
{
    std::vector<std::string> log;
    HWND w = recorder(log);
    EXPECT_EQ(SendMessageA(w, 7, 1, 2), 8);
    EXPECT_EQ(log, std::vector<std::string>{"7:1:2"});

    log.clear();
    EXPECT_EQ(PostMessageA(w, 1024, 0, WM_LBUTTONDOWN), TRUE);
    EXPECT_EQ(PostMessageA(w, 1024, 0, WM_LBUTTONUP), TRUE);
    EXPECT_EQ(PostMessageA(w, WM_NULL, 0, 0), TRUE);
    EXPECT_TRUE(log.empty());
    QCoreApplication::processEvents();
    // The button messages travel in lParam as 513 and 514, and WM_NULL is delivered like any other
    // message.
    EXPECT_EQ(log, (std::vector<std::string>{"1024:0:513", "1024:0:514", "0:0:0"}));
    platform::destroyWindow(w);
}

TEST_F(WindowTest, AWindowThatHasGoneGetsNothing)
{
    std::vector<std::string> log;
    HWND w = recorder(log);
    EXPECT_EQ(PostMessageA(w, 5, 0, 0), TRUE);
    // The message is still queued here, so the loop has to drop it instead of calling the handler.
    platform::destroyWindow(w);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(PostMessageA(w, 5, 0, 0), FALSE);
    EXPECT_EQ(SendMessageA(w, 5, 0, 0), 0);
    EXPECT_EQ(IsWindow(w), FALSE);
    EXPECT_EQ(SetForegroundWindow(w), FALSE);
}

TEST_F(WindowTest, AnErrorInAPostedMessageGoesToTheStandardErrorBox)
{
    HWND w = platform::createWindow("Thrower", "", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        throw vcl::Exception("Cannot open clipboard");
    });
    PostMessageA(w, 1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{"Cannot open clipboard"});
    // A sent message's error reaches the sender.
    EXPECT_THROW(SendMessageA(w, 1, 0, 0), vcl::Exception);
    platform::destroyWindow(w);
}

TEST_F(WindowTest, UtilityWindowsHandTheirMessagesToAMethod)
{
    std::vector<UINT> seen;
    HWND w = vcl::AllocateHWnd([&](vcl::TMessage& m) {
        seen.push_back(m.Msg);
        m.Result = m.LParam * 2;
    });
    // The handler's m.Result becomes the answer to the sender: 21 * 2 = 42.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 21), 42);
    EXPECT_EQ(seen, std::vector<UINT>{WM_USER});
    vcl::DeallocateHWnd(w);
    EXPECT_EQ(IsWindow(w), FALSE);
    EXPECT_EQ(DefWindowProcA(w, WM_NULL, 0, 0), 0);
}

TEST_F(WindowTest, ShowAndForeground)
{
    std::vector<bool> shown;
    int activated = 0;
    HWND w = platform::createWindow("Shown", "", nullptr,
                                    {[&](bool v) { shown.push_back(v); }, [&] { ++activated; }});
    EXPECT_EQ(IsWindowVisible(w), FALSE);
    // ShowWindow answers whether the window was visible before the call, not whether it worked.
    EXPECT_EQ(ShowWindow(w, SW_SHOW), FALSE);  // was hidden
    EXPECT_EQ(ShowWindow(w, SW_SHOW), TRUE);
    EXPECT_EQ(ShowWindow(w, SW_HIDE), TRUE);
    // The second SW_SHOW is reported too, although nothing changed, hence two entries of true.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(SetForegroundWindow(w), TRUE);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(activated, 1);
    platform::destroyWindow(w);
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    // The application's window is one, hidden until shown.
    HWND app = platform::applicationWindow();
    EXPECT_EQ(app, platform::applicationWindow());
    EXPECT_EQ(IsWindow(app), TRUE);
}

TEST_F(WindowTest, PointerAndMetricsComeFromTheDisplay)
{
    display.cursor = POINT{640, 480};
    display.metrics[SM_CYMENUSIZE] = 18;
    POINT p{-1, -1};
    EXPECT_EQ(GetCursorPos(&p), TRUE);
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENUSIZE), 18);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 0);

    display.cursorReadable = false;
    p = POINT{-1, -1};
    EXPECT_EQ(GetCursorPos(&p), FALSE);
    // A failed read leaves the caller's point as it was.
    EXPECT_EQ(p.x, -1);

    // With a default machine the pointer cannot be read, and the metric that was 18 above answers
    // 0. TearDown replaces this machine as well.
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(GetCursorPos(&p), FALSE);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENUSIZE), 0);
}

}  // namespace
