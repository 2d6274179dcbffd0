// The real tray monitor in a real notification area: Xvfb with trayer as the XEmbed tray host, the
// program started from its bin folder on a fresh prefix, driven with the mouse and the keyboard as a
// user would. Memory figures come from a folder of our own, so the hint is known in advance. The same
// desktop shows how the monitor ends: on a signal, and after a start that failed.
//
// With PELMORA_SCREENSHOT_DIR set, the tests also leave the pictures of the icon (plain, level,
// disabled) and of the open menu there.
#include "Desktop.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_machine::Desktop;
using testing_machine::XWindow;

namespace {

constexpr unsigned kTotalMb = 4096;
constexpr unsigned kFreeMb = 512;

class TrayEndToEnd : public ::testing::Test {
protected:
    fs::path root, prefix, proc, trace, bin, shots;
    std::unique_ptr<Desktop> desktop;
    pid_t pelmora = -1;
    pid_t manager = -1;

    void SetUp() override
    {
        if (!Desktop::toolsInstalled())
            GTEST_SKIP() << "Xvfb, trayer, xdotool or ImageMagick is not installed";
        const char* binDir = std::getenv("PELMORA_BIN_DIR");
        ASSERT_NE(binDir, nullptr);
        bin = binDir;
        if (const char* dir = std::getenv("PELMORA_SCREENSHOT_DIR"))
            shots = dir;

        char dir[] = "/tmp/pelmora-tray-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        prefix = root / "prefix";
        proc = root / "proc";
        trace = root / "trace.log";
        fs::create_directories(prefix);
        fs::create_directories(proc);
        fs::copy_file("/proc/stat", proc / "stat");
        writeMeminfo();

        desktop = std::make_unique<Desktop>();
        if (trayHeightAtStart() > 0)
            desktop->startTrayHost(trayHeightAtStart());
    }

    // The tray's height when the test starts, or 0 for a desktop that has none yet.
    virtual int trayHeightAtStart() const { return 32; }

    void TearDown() override
    {
        // The Manager is the tray monitor's child, not ours: ended here only when a failed check left it.
        if (manager > 0 && kill(manager, 0) == 0)
            kill(manager, SIGTERM);
        desktop.reset();  // ends the tray monitor (if still running), the tray host and Xvfb
        if (!root.empty()) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }

    void writeMeminfo(unsigned totalMb = kTotalMb, unsigned freeMb = kFreeMb, unsigned availableMb = kFreeMb)
    {
        const fs::path next = proc / "meminfo.new";
        {
            std::ofstream out(next);
            char text[256];
            std::snprintf(text, sizeof text,
                          "MemTotal:       %10u kB\nMemFree:        %10u kB\nMemAvailable:   %10u kB\n"
                          "SwapTotal:      %10u kB\nSwapFree:       %10u kB\n",
                          totalMb * 1024, freeMb * 1024, availableMb * 1024, 0u, 0u);
            out << text;
        }
        fs::rename(next, proc / "meminfo");
    }

    std::map<std::string, std::string> programEnvironment() const
    {
        return {{"PELMORA_PREFIX", prefix.string()},
                {"PELMORA_PROC", proc.string()},
                {"PELMORA_TRACE", trace.string()}};
    }

    // Runs the registry tool on the test's prefix; its exit code, its output in `output`.
    int reg(const std::vector<std::string>& args, std::string* output = nullptr)
    {
        const fs::path log = root / "reg.log";
        fs::remove(log);
        const pid_t pid =
            desktop->start(bin / "pelmora-reg", args, bin, {{"PELMORA_PREFIX", prefix.string()}}, log);
        const int code = desktop->wait(pid, 30s);
        if (output) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            *output = s.str();
        }
        return code;
    }

    // Started from the bin folder, which the program records as its install folder, so that it starts
    // the real Manager beside it.
    void startPelmora(const std::map<std::string, std::string>& extra = {})
    {
        auto env = programEnvironment();
        env.insert(extra.begin(), extra.end());
        pelmora = desktop->start(bin / "Pelmora", {}, bin, env, root / "pelmora.log");
    }

    std::string pelmoraLog() const
    {
        std::ifstream in(root / "pelmora.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string traceText() const
    {
        std::ifstream in(trace);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool waitForTrace(const std::string& needle, std::chrono::milliseconds timeout = 30s) const
    {
        return Desktop::waitFor([&] { return traceText().find(needle) != std::string::npos; }, timeout);
    }

    // The icon: the program's window that the tray host has taken in (its parent is not the root).
    std::optional<XWindow> trayIcon() const
    {
        for (const XWindow& w : desktop->windowTree())
            if (w.wmClass == "Pelmora" && w.depth > 1)
                return w;
        return std::nullopt;
    }

    std::optional<XWindow> windowNamed(const std::string& name) const
    {
        for (const XWindow& w : desktop->windowTree())
            if (w.name == name && w.depth == 1)
                return w;
        return std::nullopt;
    }

    // The open popup menu: a mapped top-level window of the program, tall enough for 13 items (the
    // icon's tooltip is the only other one that can show).
    std::optional<XWindow> openMenu() const
    {
        const auto visible = desktop->visibleWindowsByClass("^Pelmora$");
        for (const XWindow& w : desktop->windowTree())
            if (w.wmClass == "Pelmora" && w.depth == 1 && w.height >= 100 &&
                std::find(visible.begin(), visible.end(), w.id) != visible.end())
                return w;
        return std::nullopt;
    }

    QImage screen(const std::string& name) const
    {
        const fs::path png = root / (name + ".png");
        desktop->screenshot(png);
        return QImage(QString::fromStdString(png.string()));
    }

    // Pixels inside `area` that differ from the colour of its top-left corner (the tray's background).
    static int drawnPixels(const QImage& image, const XWindow& area)
    {
        if (image.isNull())
            return 0;
        const QRgb background = image.pixel(area.x, area.y);
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if (image.pixel(x, y) != background)
                    ++count;
        return count;
    }
    static int pixelsOf(const QImage& image, const XWindow& area, QRgb colour)
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                    ++count;
        return count;
    }
    static bool sameArea(const QImage& a, const QImage& b, const XWindow& area)
    {
        return a.copy(area.x, area.y, area.width, area.height) == b.copy(area.x, area.y, area.width, area.height);
    }

    // Waits until the icon is embedded, in its final place (the tray moves it while it grows) and
    // painted; returns it, with the screenshot that shows it.
    std::optional<XWindow> waitForPaintedIcon(QImage* shot)
    {
        std::optional<XWindow> icon, last;
        const bool painted = Desktop::waitFor(
            [&] {
                icon = trayIcon();
                const bool settled = icon && last && icon->x == last->x && icon->y == last->y &&
                                     icon->width == last->width && icon->height == last->height;
                last = icon;
                if (!settled)
                    return false;
                *shot = screen("icon");
                // Wholly on the screen: while the tray grows, the icon can stand beyond its edge for a
                // moment, longer than one poll on a busy machine.
                const bool onScreen = icon->x >= 0 && icon->y >= 0 && icon->x + icon->width <= shot->width() &&
                                      icon->y + icon->height <= shot->height();
                return onScreen && drawnPixels(*shot, *icon) >= 30;
            },
            20s);
        return painted ? icon : std::nullopt;
    }

    // The window registrations left in the prefix (the monitor's form and the application's window
    // while it runs).
    int registrations() const
    {
        int count = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(prefix / "run" / "windows", ec))
            if (e.path().filename().string().front() != '.')
                ++count;
        return count;
    }

    // The tray's panel around the icon (one pixel of border), enlarged, for the pictures.
    void saveTray(const std::string& name, const XWindow& icon) const
    {
        if (shots.empty())
            return;
        fs::create_directories(shots);
        const fs::path full = root / (name + "-full.png");
        desktop->screenshot(full);
        desktop->crop(full, shots / (name + ".png"), icon.x - 1, icon.y - 1, icon.width + 2, icon.height + 2, 400);
    }

    // Screenshots taken by another process (as fast as it can) until `done` holds or `timeout` passes:
    // how many show at least 10 pixels of `colour` inside `icon`, of how many readable ones. False in
    // `finished` when `done` never held.
    std::pair<int, int> shotsShowing(const XWindow& icon, QRgb colour, const std::function<bool()>& done,
                                     std::chrono::milliseconds timeout, bool* finished)
    {
        const fs::path dir = root / "camera";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const pid_t camera = desktop->start(
            "/bin/sh", {"-c", "i=0; while :; do import -window root shot$i.png; i=$((i+1)); done"}, dir);
        *finished = Desktop::waitFor(done, timeout);
        kill(camera, SIGTERM);
        desktop->wait(camera, 10s);
        int showing = 0, all = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            const QImage image(QString::fromStdString(e.path().string()));
            if (image.isNull())
                continue;  // the one being written when the camera stopped
            ++all;
            showing += pixelsOf(image, icon, colour) >= 10;
        }
        return {showing, all};
    }

    // How many times the trace shows `needle`.
    int traceCount(const std::string& needle) const
    {
        const std::string t = traceText();
        int count = 0;
        for (auto at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1))
            ++count;
        return count;
    }

    // The tip: a small mapped top-level window of the program (the icon's own is inside the tray).
    std::optional<XWindow> shownTip() const
    {
        const auto visible = desktop->visibleWindowsByClass("^Pelmora$");
        for (const XWindow& w : desktop->windowTree())
            if (w.wmClass == "Pelmora" && w.depth == 1 && w.height < 100 &&
                std::find(visible.begin(), visible.end(), w.id) != visible.end())
                return w;
        return std::nullopt;
    }

    // Recoveries of 1 GB while memory runs low, on a machine that can spare them; the level icon.
    void setUpRecoveries(unsigned long available)
    {
        writeMeminfo(24576, 8192, available);
        for (const auto& [value, data] : std::map<std::string, std::string>{{"RAMIcon", "1"},
                                                                              {"Target Fre RAM", "1024"},
                                                                              {"Minimum Free RAM", "1024"},
                                                                              {"Disable_CPU_detect", "1"}})
            ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", value, "/t", "REG_DWORD", "/d", data, "/f"}), 0);
    }

    // The level icon drawn for its window's size: its own few colours, none blended by scaling.
    void expectCrispLevelIcon(const XWindow& icon)
    {
        std::set<QRgb> colours;
        EXPECT_TRUE(Desktop::waitFor(
            [&] {
                const QImage shot = screen("crisp");
                colours.clear();
                const QRgb background = shot.pixel(icon.x, icon.y) | 0xFF000000u;
                for (int y = icon.y; y < icon.y + icon.height; ++y)
                    for (int x = icon.x; x < icon.x + icon.width; ++x)
                        if (const QRgb p = shot.pixel(x, y) | 0xFF000000u; p != background)
                            colours.insert(p);
                return colours.count(qRgb(0, 255, 0)) && colours.size() <= 4;
            },
            20s))
            << colours.size() << " colours in the icon";
    }

    // A right click on the icon opens the menu; Escape closes it. Whether it opened.
    bool menuOpensOnARightClick(const XWindow& icon)
    {
        desktop->click(3, icon.x + icon.width / 2, icon.y + icon.height / 2);
        const bool opened = Desktop::waitFor([&] { return openMenu().has_value(); }, 20s);
        EXPECT_TRUE(opened) << "the menu did not open";
        desktop->keys({"Escape"});
        EXPECT_TRUE(Desktop::waitFor([&] { return !openMenu(); }, 20s)) << "the menu stayed open";
        return opened;
    }

    // Ends the tray and starts it again at `height`: the icon back in it, drawn for its size, the menu on
    // a right click. The icon, or none when it did not come back.
    std::optional<XWindow> restartTray(int height, bool* menuOpened)
    {
        desktop->stopTrayHost();
        EXPECT_TRUE(Desktop::waitFor([&] { return !trayIcon(); }, 20s)) << "the icon outlived its tray";
        desktop->startTrayHost(height);
        QImage shot;
        const auto icon = waitForPaintedIcon(&shot);
        if (!icon)
            return icon;
        EXPECT_LE(icon->height, height);
        expectCrispLevelIcon(*icon);
        *menuOpened = menuOpensOnARightClick(*icon);
        return icon;
    }

    // The busy icon (the yellow bar) on screen during recoveries of 1 GB, then the Manager on a double
    // click of the idle icon.
    void expectBusyIconThenManager(const XWindow& icon, unsigned long available)
    {
        writeMeminfo(24576, 512, available);
        bool recovered = false;
        const int before = traceCount("VirtualFree(");
        const auto [busyShots, allShots] = shotsShowing(
            icon, qRgb(255, 255, 0), [&] { return traceCount("VirtualFree(") >= before + 3; }, 80s, &recovered);
        writeMeminfo(24576, 8192, available);
        ASSERT_TRUE(recovered) << traceText();
        std::printf("busy icon in %d of %d screenshots\n", busyShots, allShots);
        EXPECT_GE(busyShots, 1) << "no yellow bar in " << allShots << " screenshots";

        ASSERT_TRUE(Desktop::waitFor([&] { return pixelsOf(screen("idle"), icon, qRgb(0, 255, 0)) >= 10; }, 20s));
        desktop->click(1, icon.x + icon.width / 2, icon.y + icon.height / 2, 2);
        std::optional<XWindow> window;
        ASSERT_TRUE(Desktop::waitFor([&] { return (window = windowNamed("Pelmora Manager")).has_value(); }, 30s))
            << "no Manager window; trace:\n"
            << traceText();
        manager = desktop->windowPid(window->id);
    }

    // The machine's own available memory in megabytes.
    static unsigned long availableMb()
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string name;
        unsigned long kb = 0;
        while (meminfo >> name >> kb) {
            if (name == "MemAvailable:")
                return kb / 1024;
            meminfo.ignore(64, '\n');
        }
        return 0;
    }
};

TEST_F(TrayEndToEnd, IconHintMenuDisableManagerAndClose)
{
    startPelmora();

    // The icon is embedded and drawn, and its hint gives the free megabytes.
    QImage plain;
    const auto icon = waitForPaintedIcon(&plain);
    ASSERT_TRUE(icon) << "no painted icon in the tray; trace:\n" << traceText();
    EXPECT_TRUE(waitForTrace("szTip=\"Pelmora (" + std::to_string(kFreeMb) + " MB)\"")) << traceText();
    saveTray("tray-plain", *icon);
    const int cx = icon->x + icon->width / 2;
    const int cy = icon->y + icon->height / 2;

    // A right click opens the menu above and to the left of the cursor: its right edge at the cursor.
    desktop->click(3, cx, cy);
    std::optional<XWindow> menu;
    ASSERT_TRUE(Desktop::waitFor([&] { return (menu = openMenu()).has_value(); }, 20s)) << "the menu did not open";
    EXPECT_NEAR(menu->x + menu->width, cx, 2);
    EXPECT_LT(menu->y + menu->height, cy);
    EXPECT_LT(menu->x, cx);
    if (!shots.empty()) {
        fs::create_directories(shots);
        const fs::path full = root / "menu-full.png";
        desktop->screenshot(full);
        const int right = icon->x + icon->width + 1;
        desktop->crop(full, shots / "tray-menu.png", menu->x - 8, menu->y - 8, right - (menu->x - 8),
                      icon->y + icon->height + 1 - (menu->y - 8));
    }

    // "Disable Pelmora" is the eighth item that takes the keyboard (separators are skipped): the icon
    // becomes the crossed chip and the state is stored.
    desktop->keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(waitForTrace("LoadIconA(NULL, \"IconDisabled\")")) << traceText();
    ASSERT_TRUE(Desktop::waitFor([&] { return !openMenu(); }, 20s)) << "the menu stayed open";
    std::string stored;
    EXPECT_EQ(reg({"query", "HKCU\\Software\\Pelmora", "/v", "Pelmora_Stat"}, &stored), 0);
    EXPECT_NE(stored.find("Pelmora_Stat    REG_DWORD    0x0"), std::string::npos) << stored;
    QImage disabled;
    EXPECT_TRUE(Desktop::waitFor([&] { return !sameArea(disabled = screen("disabled"), plain, *icon); }, 20s))
        << "the icon's picture did not change";
    saveTray("tray-disabled", *icon);

    // A double-click starts the Manager from the install folder; its Cancel button closes it again.
    desktop->click(1, cx, cy, 2);
    std::optional<XWindow> window;
    ASSERT_TRUE(Desktop::waitFor([&] { return (window = windowNamed("Pelmora Manager")).has_value(); }, 30s))
        << "no Manager window; trace:\n"
        << traceText();
    manager = desktop->windowPid(window->id);
    EXPECT_NE(traceText().find("Manager.exe\", 1)"), std::string::npos);
    // Cancel sits at (312, 368), 75 x 25, in the Manager's window; with no window manager there is no
    // frame, so the window's origin is its client area's.
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            const auto visible = desktop->visibleWindowsByClass("^Manager$");
            return std::find(visible.begin(), visible.end(), window->id) != visible.end();
        },
        20s));
    desktop->clickInWindow(window->id, 1, 312 + 37, 368 + 12);
    EXPECT_TRUE(Desktop::waitFor([&] { return !windowNamed("Pelmora Manager"); }, 20s))
        << "the Manager stayed open";

    // "Close Pelmora", the last item, ends the program, and the icon leaves the tray.
    desktop->click(3, cx, cy);
    ASSERT_TRUE(Desktop::waitFor([&] { return openMenu().has_value(); }, 20s)) << "the menu did not open again";
    desktop->keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_EQ(desktop->wait(pelmora, 20s), 0);
    EXPECT_FALSE(trayIcon()) << "the icon is still in the tray";
}

TEST_F(TrayEndToEnd, LevelIconShowsTheFreeMegabytesOverAGreenBar)
{
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", "RAMIcon", "/t", "REG_DWORD", "/d", "1", "/f"}), 0);
    startPelmora();

    QImage shot;
    const auto icon = waitForPaintedIcon(&shot);
    ASSERT_TRUE(icon) << "no painted icon in the tray; trace:\n" << traceText();
    ASSERT_TRUE(waitForTrace("CreateIconIndirect(")) << traceText();
    // The drawn icon, not a resource, is in the tray: its idle bar is lime green.
    EXPECT_TRUE(
        Desktop::waitFor([&] { return pixelsOf(shot = screen("level"), *icon, qRgb(0, 255, 0)) >= 20; }, 20s))
        << "no green bar in the tray";
    saveTray("tray-level", *icon);
}

// SIGTERM, SIGHUP and SIGINT (a log-out, kill, Ctrl+C) end the monitor as "Close Pelmora" does.
TEST_F(TrayEndToEnd, EachEndingSignalEndsItAsClosePelmoraDoes)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(trace);
        startPelmora();
        ASSERT_TRUE(Desktop::waitFor([&] { return trayIcon().has_value(); }, 30s)) << traceText();
        ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (512 MB)\""));
        EXPECT_GE(registrations(), 1);

        ASSERT_EQ(kill(pelmora, signal), 0);
        EXPECT_EQ(desktop->wait(pelmora, 20s), 0);
        EXPECT_FALSE(trayIcon()) << "the icon is still in the tray";
        EXPECT_NE(traceText().find("Shell_NotifyIconA(2, "), std::string::npos) << "the icon was not removed";
        EXPECT_EQ(registrations(), 0);
    }
}

// The icon's tip, shown while the pointer rests on the icon, takes the new hint in place when the free
// memory changes, as the shell changes the tip of a shown icon.
TEST_F(TrayEndToEnd, AShownTipTakesTheNewHintInPlace)
{
    startPelmora();
    QImage shot;
    const auto icon = waitForPaintedIcon(&shot);
    ASSERT_TRUE(icon) << traceText();
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (512 MB)\""));

    std::optional<XWindow> tip;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            desktop->moveMouse(icon->x + icon->width / 2 + (tip ? 1 : 0), icon->y + icon->height / 2);
            return (tip = shownTip()).has_value();
        },
        20s))
        << "no tip over the icon";
    const QImage before = screen("tip").copy(tip->x, tip->y, tip->width, tip->height);

    writeMeminfo(kTotalMb, 600, 600);
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (600 MB)\"")) << traceText();
    // Qt shows a tip for 10 s: within that, the one on screen reads the new figure.
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            const auto now = shownTip();
            return now && screen("tip").copy(now->x, now->y, now->width, now->height) != before;
        },
        5s))
        << "the tip on screen kept its old text";
}

// A recovery that asks for more than the machine can back commits what it can: here a 4 GB machine
// with 400 MB available keeps its 256 MB reserve, so a recovery of 1000 MB commits the 144 MB left (a
// real block, small enough for any machine that runs these tests), and writes all of it.
TEST_F(TrayEndToEnd, ARecoveryBeyondTheMachineCommitsWhatItCanBack)
{
    const std::pair<std::string, std::uint64_t> values[] = {
        {"Target Fre RAM", 1000}, {"Minimum Free RAM", 2}, {"Disable_CPU_detect", 1}};
    for (const auto& [name, value] : values)
        ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", name, "/t", "REG_DWORD", "/d",
                       std::to_string(value), "/f"}),
                  0);
    {
        std::ofstream out(proc / "meminfo.new");
        out << "MemTotal: " << kTotalMb * 1024 << " kB\nMemFree: 1024 kB\nMemAvailable: " << 400 * 1024
            << " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    }
    fs::rename(proc / "meminfo.new", proc / "meminfo");
    startPelmora();
    const std::uint64_t room = (400ull << 20) - (256ull << 20);
    ASSERT_TRUE(waitForTrace("GetLargestCommitSize() = " + std::to_string(room) + "\nVirtualAlloc(NULL, " +
                             std::to_string(room) + ", 0x1000, 0x204) = 0x"))
        << traceText();
    ASSERT_TRUE(waitForTrace(", 0, 0x8000) = 1\nEndMemoryRecovery(" + std::to_string(room) + ")"))
        << "the block was not written whole and released\n" << traceText();
    EXPECT_TRUE(desktop->running(pelmora));
}

// A signal during a real recovery of some gigabytes: the fill stops, and the monitor ends within a
// second as a signal ends it at any other time, its icon removed. The block is sized from what this
// machine can spare now (the figures the monitor goes by are the machine's own available memory), at
// most 4 GB and never more than a third of it.
TEST_F(TrayEndToEnd, ASignalDuringARecoveryEndsItWithinASecond)
{
    std::uint64_t totalKb = 0, availableKb = 0;
    {
        std::ifstream in("/proc/meminfo");
        std::string key;
        std::uint64_t value = 0;
        std::string unit;
        while (in >> key >> value >> unit) {
            if (key == "MemTotal:")
                totalKb = value;
            else if (key == "MemAvailable:")
                availableKb = value;
        }
    }
    const std::uint64_t amountMb = std::min<std::uint64_t>(4096, availableKb / 1024 / 3);
    if (amountMb < 1024)
        GTEST_SKIP() << "this machine cannot spare a recovery of a gigabyte now";

    // Low memory is 2 MB free or less; with the processor check off, the tick that finds it recovers.
    const std::pair<std::string, std::uint64_t> values[] = {
        {"Target Fre RAM", amountMb}, {"Minimum Free RAM", 2}, {"Disable_CPU_detect", 1}};
    for (const auto& [name, value] : values)
        ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", name, "/t", "REG_DWORD", "/d",
                       std::to_string(value), "/f"}),
                  0);
    startPelmora();
    ASSERT_TRUE(Desktop::waitFor([&] { return trayIcon().has_value(); }, 30s)) << traceText();
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (512 MB)\""));

    // Memory runs low: the machine's own figures, with 1 MB free pages.
    {
        std::ofstream out(proc / "meminfo.new");
        out << "MemTotal: " << totalKb << " kB\nMemFree: 1024 kB\nMemAvailable: " << availableKb
            << " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    }
    fs::rename(proc / "meminfo.new", proc / "meminfo");
    const std::string commit = "VirtualAlloc(NULL, " + std::to_string(amountMb << 20) + ", 0x1000, 0x204) = 0x";
    ASSERT_TRUE(waitForTrace(commit)) << traceText();

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pelmora, SIGTERM), 0);
    EXPECT_EQ(desktop->wait(pelmora, 60s), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    std::printf("a recovery of %llu MB: ended %lld ms after SIGTERM\n", static_cast<unsigned long long>(amountMb),
                static_cast<long long>(took.count()));
    RecordProperty("endedAfterMs", static_cast<int>(took.count()));
    EXPECT_LT(took, 1s);
    EXPECT_FALSE(trayIcon()) << "the icon is still in the tray";
    EXPECT_NE(traceText().find("Shell_NotifyIconA(2, "), std::string::npos) << "the icon was not removed";
    EXPECT_EQ(registrations(), 0);
}

// A settings store this user cannot write: the reason is shown in a box on the screen (and on standard
// error), the monitor's form never shows, and the program ends when the box is answered.
TEST_F(TrayEndToEnd, AStartThatFailsShowsItsErrorInABoxAndEnds)
{
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", "Pelmora_Stat", "/t", "REG_DWORD", "/d", "1", "/f"}), 0);
    ASSERT_EQ(::chmod((prefix / "registry.db").c_str(), 0444), 0);

    startPelmora();
    const auto log = [&] {
        std::ifstream in(root / "pelmora.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::optional<XWindow> box;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            for (const auto& id : desktop->visibleWindowsByClass("^Pelmora$"))
                for (const XWindow& w : desktop->windowTree())
                    if (w.id == id && w.depth == 1 && w.name == "Pelmora")
                        box = w;
            return box.has_value();
        },
        30s))
        << log();
    EXPECT_TRUE(desktop->running(pelmora)) << "the box waits for its answer";
    EXPECT_NE(log().find("cannot be written: check the file's owner and mode"), std::string::npos) << log();
    EXPECT_FALSE(box->width == 320 && box->height == 240) << "the monitor's empty form";
    EXPECT_FALSE(trayIcon());

    // With no window manager, the box has taken the keyboard itself.
    desktop->keys({"Return"});
    EXPECT_EQ(desktop->wait(pelmora, 20s), 1);
    EXPECT_FALSE(trayIcon());
}

}  // namespace

// The busy icon is on the screen while a recovery holds the program: screenshots taken by another
// process during real recoveries of 2 GB show the red chip.
TEST_F(TrayEndToEnd, TheBusyIconIsOnScreenWhileARecoveryRuns)
{
    const unsigned long available = availableMb();
    if (available < 6144)
        GTEST_SKIP() << "the machine cannot spare 2 GB for a recovery";
    // Plenty free at first, so that no recovery starts before the icon is in the tray.
    writeMeminfo(24576, 8192, available);
    for (const auto& [value, data] : std::map<std::string, std::string>{
             {"Target Fre RAM", "2048"}, {"Minimum Free RAM", "1024"}, {"Disable_CPU_detect", "1"}})
        ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", value, "/t", "REG_DWORD", "/d", data, "/f"}), 0);
    startPelmora();
    QImage shot;
    const auto icon = waitForPaintedIcon(&shot);
    ASSERT_TRUE(icon) << traceText();

    writeMeminfo(24576, 512, available);  // memory low: a recovery of 2048 MB on each tick
    bool recovered = false;
    const auto [busyShots, allShots] =
        shotsShowing(*icon, qRgb(255, 0, 0), [&] { return traceCount("VirtualFree(") >= 2; }, 80s, &recovered);
    writeMeminfo(24576, 8192, available);
    ASSERT_TRUE(recovered) << traceText();
    ASSERT_NE(traceText().find("VirtualAlloc(NULL, 2147483648, "), std::string::npos) << traceText();
    std::printf("busy icon in %d of %d screenshots\n", busyShots, allShots);
    EXPECT_GT(allShots, 3);
    EXPECT_GE(busyShots, 1) << "no red chip in " << allShots << " screenshots";
}

// A tray that is restarted (killed, then started again, here at another height) gets the icon back
// with everything it had: the picture drawn for the new size, the menu on a right click, the Manager
// on a double click, and the busy icon on screen while a recovery holds the program.
TEST_F(TrayEndToEnd, AfterTheTrayRestartsTheIconWorksAsBefore)
{
    const unsigned long available = availableMb();
    if (available < 4096)
        GTEST_SKIP() << "the machine cannot spare 1 GB for a recovery";
    setUpRecoveries(available);
    startPelmora();
    QImage shot;
    ASSERT_TRUE(waitForPaintedIcon(&shot)) << traceText();

    std::optional<XWindow> icon;
    for (const int height : {22, 32, 24}) {
        SCOPED_TRACE("tray restarted at " + std::to_string(height) + " px");
        bool menuOpened = false;
        icon = restartTray(height, &menuOpened);
        ASSERT_TRUE(icon) << "no icon after the tray came back\n" << pelmoraLog();
    }
    expectBusyIconThenManager(*icon, available);
}

// A desktop whose notification area comes after the program: the icon is shown when the tray appears,
// and standard error told once that there was none.
class TrayLateEndToEnd : public TrayEndToEnd {
protected:
    int trayHeightAtStart() const override { return 0; }
};

TEST_F(TrayLateEndToEnd, TheIconIsShownWhenATrayAppearsAfterTheStart)
{
    startPelmora();
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (512 MB)\"")) << traceText();
    EXPECT_NE(traceText().find("Shell_NotifyIconA(0, "), std::string::npos);
    EXPECT_FALSE(trayIcon());

    desktop->startTrayHost(32);
    QImage shot;
    const auto icon = waitForPaintedIcon(&shot);
    ASSERT_TRUE(icon) << "no icon after the tray appeared; log:\n" << pelmoraLog();
    const std::string log = pelmoraLog();
    const std::string told = "there is no notification area";
    ASSERT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find(told, log.find(told) + 1), std::string::npos) << log;
}

// A StatusNotifierItem panel that goes away (its watcher killed, as when the panel crashes) from a display
// where an XEmbed tray comes up after it: the icon goes to the tray and works there as on a tray from
// the start, and comes back after each restart of the tray. The panel is our watcher on a private bus
// (dbus-run-session, never the machine's own bus), run by a shell that keeps the bus after it.
class TrayAfterPanelEndToEnd : public TrayEndToEnd {
protected:
    pid_t session = -1, keeper = -1, watcher = -1;
    fs::path state;
    std::string address;

    int trayHeightAtStart() const override { return 0; }

    void SetUp() override
    {
        TrayEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("command -v dbus-run-session >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "dbus-run-session is not installed";
        state = root / "watcher";
        session = desktop->start("/usr/bin/dbus-run-session",
                                 {"--", "/bin/sh", "-c", "echo $$ > \"$1.keeper\"; \"$0\" \"$1\"; exec sleep 600",
                                  watcherProgram().string(), state.string()},
                                 root, {}, root / "watcher.log");
        ASSERT_TRUE(Desktop::waitFor([&] { return fs::exists(state.string() + ".address"); }, 20s))
            << readText(root / "watcher.log");
        std::ifstream(state.string() + ".address") >> address >> watcher;
        std::ifstream(state.string() + ".keeper") >> keeper;
        ASSERT_FALSE(address.empty());
    }

    void TearDown() override
    {
        if (watcher > 0)
            kill(watcher, SIGTERM);
        // The shell's end ends the session, which takes the bus down with it.
        if (keeper > 0)
            kill(keeper, SIGTERM);
        if (session > 0)
            desktop->wait(session, 10s);
        TrayEndToEnd::TearDown();
    }

    static std::string readText(const fs::path& file)
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static fs::path watcherProgram()
    {
        return fs::path(std::getenv("PELMORA_BUILD_DIR")) / "tests" / "sni-watcher";
    }

    bool itemRegistered(const fs::path& watcherState) const
    {
        return !readText(watcherState.string() + ".items").empty();
    }

    // The program started on the panel; the panel then killed, as when it crashes.
    void startOnThePanelThatThenGoes()
    {
        startPelmora({{"DBUS_SESSION_BUS_ADDRESS", address}});
        ASSERT_TRUE(Desktop::waitFor([&] { return itemRegistered(state); }, 30s)) << "the item never registered\n"
                                                                                << pelmoraLog();
        ASSERT_EQ(kill(watcher, SIGKILL), 0);
        watcher = -1;
    }
};

TEST_F(TrayAfterPanelEndToEnd, TheIconGoesToTheXembedTrayThatComesUp)
{
    const unsigned long available = availableMb();
    if (available < 4096)
        GTEST_SKIP() << "the machine cannot spare 1 GB for a recovery";
    setUpRecoveries(available);
    startOnThePanelThatThenGoes();
    if (HasFatalFailure())
        return;

    const auto started = std::chrono::steady_clock::now();
    desktop->startTrayHost(32);
    QImage shot;
    auto icon = waitForPaintedIcon(&shot);
    ASSERT_TRUE(icon) << "the icon never came to the tray\n" << pelmoraLog();
    std::printf("docked %lld ms after the tray's start\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    EXPECT_LE(icon->height, 32);
    expectCrispLevelIcon(*icon);
    // The pointer resting on the icon shows the tip.
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            desktop->moveMouse(icon->x + icon->width / 2, icon->y + icon->height / 2);
            return shownTip().has_value();
        },
        20s))
        << "no tip over the icon";
    menuOpensOnARightClick(*icon);

    int menus = 0;
    for (const int height : {22, 32, 24, 32, 22}) {
        SCOPED_TRACE("tray restarted at " + std::to_string(height) + " px");
        bool menuOpened = false;
        icon = restartTray(height, &menuOpened);
        ASSERT_TRUE(icon) << "no icon after the tray came back\n" << pelmoraLog();
        menus += menuOpened;
    }
    std::printf("menus opened after the 5 restarts: %d\n", menus);
    expectBusyIconThenManager(*icon, available);
}

// A panel that comes back (a watcher with a host) takes the icon back from the tray, as it would have
// at the start, and the tray gets it again when that panel goes too.
TEST_F(TrayAfterPanelEndToEnd, APanelThatComesBackTakesTheIconBack)
{
    startOnThePanelThatThenGoes();
    if (HasFatalFailure())
        return;
    desktop->startTrayHost(32);
    QImage shot;
    ASSERT_TRUE(waitForPaintedIcon(&shot)) << "the icon never came to the tray\n" << pelmoraLog();

    const fs::path again = root / "watcher-again";
    watcher = desktop->start(watcherProgram(), {"--host", again.string()}, root,
                             {{"DBUS_SESSION_BUS_ADDRESS", address}}, root / "watcher-again.log");
    EXPECT_TRUE(Desktop::waitFor(
        [&] { return itemRegistered(again) && fs::exists(again.string() + ".icon-1.png"); }, 30s))
        << "the panel that came back has no icon\n"
        << pelmoraLog();
    EXPECT_TRUE(Desktop::waitFor([&] { return !trayIcon(); }, 20s)) << "the icon stayed in the tray too";

    ASSERT_EQ(kill(watcher, SIGKILL), 0);
    desktop->wait(watcher, 10s);
    watcher = -1;
    EXPECT_TRUE(waitForPaintedIcon(&shot)) << "the icon did not come back to the tray\n" << pelmoraLog();
}

// Trays of other heights, and screens at scale 2: the icon in the tray is drawn for the size it is
// shown at, not a larger picture scaled down. The plain icon keeps to its art's colours; the level
// icon to its own (button face, text, black, the bar).
struct PanelSize {
    int height;
    int scale;
};

class TrayAtPanelSize : public TrayEndToEnd, public ::testing::WithParamInterface<PanelSize> {
protected:
    int trayHeightAtStart() const override { return GetParam().height; }
};

TEST_P(TrayAtPanelSize, IconsAreDrawnForTheTraysSize)
{
    const auto [height, scale] = GetParam();
    const std::map<std::string, std::string> env{{"QT_SCALE_FACTOR", std::to_string(scale)}};
    const std::string tag = std::to_string(height) + (scale > 1 ? "-x" + std::to_string(scale) : "");
    const std::set<QRgb> art = {qRgb(0, 0, 0),       qRgb(0x80, 0, 0),    qRgb(0xFF, 0, 0), qRgb(0x80, 0x80, 0x80),
                                qRgb(0xC0, 0xC0, 0xC0), qRgb(0xFF, 0xFF, 0xFF), qRgb(0, 0, 0x80)};
    for (const bool level : {false, true}) {
        SCOPED_TRACE(level ? "level icon" : "plain icon");
        ASSERT_EQ(reg({"add", "HKCU\\Software\\Pelmora", "/v", "RAMIcon", "/t", "REG_DWORD", "/d", level ? "1" : "0",
                       "/f"}),
                  0);
        fs::remove(trace);
        // The level icon with a figure of today's machines: 21760 MB free, drawn as gigabytes.
        if (level)
            writeMeminfo(24576, 21760, 21760);
        startPelmora(env);
        QImage shot;
        auto icon = waitForPaintedIcon(&shot);
        ASSERT_TRUE(icon) << traceText();
        if (level) {
            ASSERT_TRUE(Desktop::waitFor(
                [&] { return pixelsOf(shot = screen("level"), *icon, qRgb(0, 255, 0)) >= 10; }, 20s));
        }
        EXPECT_LE(icon->height, height);
        const QRgb background = shot.pixel(icon->x, icon->y);
        std::set<QRgb> colours;
        for (int y = icon->y; y < icon->y + icon->height; ++y)
            for (int x = icon->x; x < icon->x + icon->width; ++x)
                if (const QRgb p = shot.pixel(x, y) | 0xFF000000u; p != (background | 0xFF000000u))
                    colours.insert(p);
        if (!level) {
            for (QRgb c : colours)
                EXPECT_TRUE(art.count(c)) << std::hex << c << std::dec << " in the icon at " << icon->x << ","
                                          << icon->y << " " << icon->width << "x" << icon->height;
        } else {
            EXPECT_LE(colours.size(), 4u);  // the face may be the tray's own background
            EXPECT_TRUE(colours.count(qRgb(0, 255, 0)));
        }
        saveTray(std::string(level ? "tray-level-" : "tray-plain-") + tag, *icon);
        kill(pelmora, SIGTERM);
        ASSERT_EQ(desktop->wait(pelmora, 20s), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TrayAtPanelSize,
                         ::testing::Values(PanelSize{16, 1}, PanelSize{22, 1}, PanelSize{32, 1}, PanelSize{44, 2},
                                           PanelSize{64, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.height) + "px_scale" + std::to_string(info.param.scale);
                         });
