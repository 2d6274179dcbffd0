// How the real tray monitor ends on a real desktop (Xvfb with trayer): SIGTERM, SIGHUP and SIGINT (a
// log-out, kill, Ctrl+C) end it as "Close Pelmora" does, and a start that fails shows its error in a box
// of its own, never the monitor's hidden form, and ends once the box is answered.
#include "Desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_machine::Desktop;
using testing_machine::XWindow;

namespace {

class TrayEnding : public ::testing::Test {
protected:
    fs::path root, prefix, proc, trace, bin;
    std::unique_ptr<Desktop> desktop;

    void SetUp() override
    {
        if (!Desktop::toolsInstalled())
            GTEST_SKIP() << "Xvfb, trayer, xdotool or ImageMagick is not installed";
        const char* binDir = std::getenv("PELMORA_BIN_DIR");
        ASSERT_NE(binDir, nullptr);
        bin = binDir;
        char dir[] = "/tmp/pelmora-ending-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        prefix = root / "prefix";
        proc = root / "proc";
        trace = root / "trace.log";
        fs::create_directories(proc);
        fs::copy_file("/proc/stat", proc / "stat");
        std::ofstream(proc / "meminfo") << "MemTotal: 4194304 kB\nMemFree: 524288 kB\nMemAvailable: 524288 kB\n"
                                           "SwapTotal: 0 kB\nSwapFree: 0 kB\n";
        desktop = std::make_unique<Desktop>();
        desktop->startTrayHost();
    }

    void TearDown() override
    {
        desktop.reset();
        if (!root.empty()) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }

    pid_t startPelmora()
    {
        fs::remove(trace);
        return desktop->start(bin / "Pelmora", {}, bin,
                              {{"PELMORA_PREFIX", prefix.string()},
                               {"PELMORA_PROC", proc.string()},
                               {"PELMORA_TRACE", trace.string()}},
                              root / "pelmora.log");
    }

    std::string text(const fs::path& file) const
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::optional<XWindow> trayIcon() const
    {
        for (const XWindow& w : desktop->windowTree())
            if (w.wmClass == "Pelmora" && w.depth > 1)
                return w;
        return std::nullopt;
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
};

TEST_F(TrayEnding, EachEndingSignalEndsItAsClosePelmoraDoes)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pelmora = startPelmora();
        ASSERT_TRUE(Desktop::waitFor([&] { return trayIcon().has_value(); }, 30s)) << text(trace);
        ASSERT_TRUE(Desktop::waitFor(
            [&] { return text(trace).find("szTip=\"Pelmora (512 MB)\"") != std::string::npos; }, 30s));
        EXPECT_GE(registrations(), 1);

        ASSERT_EQ(kill(pelmora, signal), 0);
        EXPECT_EQ(desktop->wait(pelmora, 20s), 0);
        EXPECT_FALSE(trayIcon()) << "the icon is still in the tray";
        EXPECT_NE(text(trace).find("Shell_NotifyIconA(2, "), std::string::npos) << "the icon was not removed";
        EXPECT_EQ(registrations(), 0);
    }
}

// A settings store this user cannot write: the reason is shown in a box on the screen (and on standard
// error), the monitor's form never shows, and the program ends when the box is answered.
TEST_F(TrayEnding, AStartThatFailsShowsItsErrorInABoxAndEnds)
{
    int made = -1;
    desktop->run({"env", "PELMORA_PREFIX=" + prefix.string(), (bin / "pelmora-reg").string(), "add",
                  "HKCU\\Software\\Pelmora", "/v", "Pelmora_Stat", "/t", "REG_DWORD", "/d", "1", "/f"},
                 &made);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(::chmod((prefix / "registry.db").c_str(), 0444), 0);

    const pid_t pelmora = startPelmora();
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
        << text(root / "pelmora.log");
    EXPECT_TRUE(desktop->running(pelmora)) << "the box waits for its answer";
    EXPECT_NE(text(root / "pelmora.log").find("cannot be written: check the file's owner and mode"), std::string::npos)
        << text(root / "pelmora.log");
    EXPECT_FALSE(box->width == 320 && box->height == 240) << "the monitor's empty form";
    EXPECT_FALSE(trayIcon());

    // With no window manager, the box has taken the keyboard itself.
    desktop->keys({"Return"});
    EXPECT_EQ(desktop->wait(pelmora, 20s), 1);
    EXPECT_FALSE(trayIcon());
}

}  // namespace
