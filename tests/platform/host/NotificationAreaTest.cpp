// The host's notification area: refused on the offscreen platform (with one line on standard error),
// and the translation of mouse activity into a Windows shell's messages, both from the tray window's
// own mouse events (XEmbed) and from StatusNotifierItem activations.
#include "host/NotificationArea.h"

#include "host/Display.h"
#include "host/TrayMouse.h"
#include "machine/GuiApplication.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

using platform::host::TrayButton;
using platform::host::TrayMouseKind;
using platform::host::TrayMouseTranslator;

TEST(HostNotificationArea, OffscreenThereIsNoAreaAndItSaysSoOnce)
{
    testing_machine::ensureGuiApplication();
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(platform::host::HostNotificationArea::available());

    platform::host::HostNotificationArea area;
    platform::NotifyIcon icon;
    icon.window = reinterpret_cast<HWND>(0x2);
    icon.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.callbackMessage = WM_USER;
    icon.tip = "Pelmora (23 MB)";
    // The capture spans all four calls, so the one newline counted below shows that the refusals
    // do not each bring a message of their own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(area.add(icon));
    EXPECT_FALSE(area.add(icon));
    EXPECT_FALSE(area.modify(icon));
    EXPECT_FALSE(area.remove(icon));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no notification area"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// --- The translation ---------------------------------------------------------------------------

struct Input {
    TrayMouseKind kind;
    TrayButton button;
    std::uint64_t time;
    int x = 10, y = 10;
};
constexpr auto P = TrayMouseKind::Press;
constexpr auto R = TrayMouseKind::Release;
constexpr auto D = TrayMouseKind::DoubleClick;
constexpr auto L = TrayButton::Left;
constexpr auto Rt = TrayButton::Right;
constexpr auto M = TrayButton::Middle;

// Feeds the inputs in order to one translator and joins the messages into one list. The translator
// is new for each run because its answer depends on earlier presses, and those of one case must
// not reach into the next.
std::vector<UINT> run(const std::vector<Input>& inputs)
{
    // 400 is the longest time in milliseconds between two presses that still makes a double click,
    // and 4 limits the distance: in the cases below a press 400 ms later counts, one 401 ms later
    // does not, and neither does one 5 pixels away.
    TrayMouseTranslator t(400, 4);
    std::vector<UINT> out;
    for (const Input& i : inputs)
        for (UINT m : t.translate(i.kind, i.button, i.time, i.x, i.y))
            out.push_back(m);
    return out;
}

TEST(TrayMouseTranslator, GivesAWindowsShellsOrderForEachButton)
{
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        std::vector<UINT> messages;
    };
    // The second press alone yields the double-click message, as the "just in time" case shows, so
    // the toolkit's own double-click event at 1200 must add nothing or the message would come
    // twice. Time runs from press to press: 1400 - 1000 is within the limit, whatever the release
    // at 1080. A right click in between breaks the pair, though the left presses are only 40 ms
    // apart.
    const std::vector<Case> cases = {
        {"left click", {{P, L, 1000}, {R, L, 1080}}, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"right click", {{P, Rt, 1000}, {R, Rt, 1080}}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"middle click", {{P, M, 1000}, {R, M, 1080}}, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
        // Qt 6: the second press arrives as a press and again as a double-click, at the same time.
        {"left double click, Qt 6", {{P, L, 1000}, {R, L, 1080}, {P, L, 1200}, {D, L, 1200}, {R, L, 1280}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        // Older toolkits send the double-click in place of the second press.
        {"right double click, double-click event only", {{P, Rt, 1000}, {R, Rt, 1080}, {D, Rt, 1200}, {R, Rt, 1280}},
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
        {"middle double click", {{P, M, 1000}, {R, M, 1080}, {P, M, 1200}, {D, M, 1200}, {R, M, 1280}},
         {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP}},
        {"too slow for a double click", {{P, L, 1000}, {R, L, 1080}, {P, L, 1401}, {R, L, 1450}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"just in time", {{P, L, 1000}, {R, L, 1080}, {P, L, 1400}, {R, L, 1450}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"another button between", {{P, L, 1000}, {R, L, 1010}, {P, Rt, 1020}, {R, Rt, 1030}, {P, L, 1040}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN}},
        {"too far for a double click", {{P, L, 1000, 10, 10}, {R, L, 1010}, {P, L, 1020, 15, 10}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN}},
        // A third quick press starts afresh.
        {"triple click", {{P, L, 1000}, {R, L, 1010}, {P, L, 1020}, {D, L, 1020}, {R, L, 1030}, {P, L, 1040}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN}},
        {"move", {{TrayMouseKind::Move, L, 1000}}, {WM_MOUSEMOVE}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.inputs), c.messages) << c.what;
}

TEST(TrayMouseTranslator, StatusNotifierActivationsBecomeWholeClicks)
{
    // One translator for the whole sequence, since each call is judged by those before it. Left at
    // 1300 is 300 ms after 1000 and makes a double click; the one at 1500 is only 200 ms later but
    // starts afresh, because that pair is used up.
    TrayMouseTranslator t(400, 4);
    using V = std::vector<UINT>;
    EXPECT_EQ(t.activate(L, 1000, 0, 0), (V{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(t.activate(L, 1300, 0, 0), (V{WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(t.activate(L, 1500, 0, 0), (V{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(t.activate(Rt, 3000, 0, 0), (V{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    EXPECT_EQ(t.activate(M, 5000, 0, 0), (V{WM_MBUTTONDOWN, WM_MBUTTONUP}));
    EXPECT_EQ(t.activate(M, 5100, 0, 0), (V{WM_MBUTTONDBLCLK, WM_MBUTTONUP}));
}

// Real Qt mouse events sent to a widget pass the application-wide filter, which reports the events
// of the watched widget only.
TEST(TrayMouseFilter, ReportsTheWatchedWindowsMouseEvents)
{
    testing_machine::ensureGuiApplication();
    QWidget icon, other;
    std::vector<UINT> seen;
    // Declared after the widgets and the list, so it is destroyed before them; its callback holds
    // a reference to seen.
    platform::host::TrayMouseFilter filter;
    filter.watch(&icon, [&](UINT m) { seen.push_back(m); });

    // sendEvent delivers before it returns, so seen can be checked without running an event loop.
    auto send = [](QWidget& w, QEvent::Type type, Qt::MouseButton button, quint64 time) {
        const QPointF at(5, 5);
        QMouseEvent e(type, at, w.mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
        // Set by hand so that the intervals are those of the test and not of the machine's speed.
        e.setTimestamp(time);
        QCoreApplication::sendEvent(&w, &e);
    };
    send(icon, QEvent::MouseButtonPress, Qt::RightButton, 1000);
    send(icon, QEvent::MouseButtonRelease, Qt::RightButton, 1050);
    send(other, QEvent::MouseButtonPress, Qt::LeftButton, 1060);
    send(icon, QEvent::MouseButtonPress, Qt::LeftButton, 2000);
    send(icon, QEvent::MouseButtonRelease, Qt::LeftButton, 2050);
    send(icon, QEvent::MouseButtonPress, Qt::LeftButton, 2150);
    send(icon, QEvent::MouseButtonDblClick, Qt::LeftButton, 2150);
    send(icon, QEvent::MouseButtonRelease, Qt::LeftButton, 2200);
    send(icon, QEvent::MouseButtonPress, Qt::BackButton, 3000);
    send(icon, QEvent::MouseMove, Qt::NoButton, 3100);
    // Absent here are the press on the other widget and the back button. The press at 2150 comes
    // 150 ms after the one at 2000 and gives the double click; Qt's double-click event at the same
    // time adds none.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                       WM_LBUTTONUP, WM_MOUSEMOVE}));

    seen.clear();
    filter.unwatch(&icon);
    send(icon, QEvent::MouseButtonPress, Qt::LeftButton, 4000);
    EXPECT_TRUE(seen.empty());
}

TEST(HostDisplay, TheMenuItemHeightIsThatOfAQtMenuItem)
{
    testing_machine::ensureGuiApplication();
    platform::host::HostDisplay display;
    QMenu menu;
    QAction* item = menu.addAction("Close Pelmora");
    // Compared with what Qt lays out here, since the height depends on font and style and a fixed
    // number would not hold on another setup.
    EXPECT_EQ(display.metric(SM_CYMENUSIZE), menu.actionGeometry(item).height());
    EXPECT_GT(display.metric(SM_CYMENUSIZE), 10);
    EXPECT_EQ(display.metric(SM_CXICON), 32);
    EXPECT_EQ(display.metric(SM_CYICON), 32);
    // An index the host does not know gives 0, as GetSystemMetrics does on Windows.
    EXPECT_EQ(display.metric(12345), 0);
}

}  // namespace
