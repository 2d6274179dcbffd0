// The real Manager on a real X display (Xvfb): where it opens, a second start, and "Automatic" then
// "Apply" clicked with the mouse, checked in the settings store with the registry tool.
#include "Desktop.h"
#include "SmallMachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where the buttons are in the window (client coordinates): the window is fixed at 404 x 412 and the
// buttons sit on its bottom row, "Automatic" on the first page.
constexpr int kButtonRow = 380;
constexpr int kAutomaticX = 187;
constexpr int kApplyX = 269;
constexpr int kCancelX = 349;
// The "Disk Cache" page's profile list, in client coordinates.
constexpr int kProfileListX = 110;
constexpr int kProfileListY = 274;

class ManagerEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const char* bin = std::getenv("PELMORA_BIN_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "Manager"))
            GTEST_SKIP() << "PELMORA_BIN_DIR has no Manager";
        m_bin = bin;
        std::string pattern = (fs::temp_directory_path() / "pelmora-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        writeSmallMachine(m_root / "proc");
        m_desktop = std::make_unique<testing_machine::Desktop>();
    }

    void TearDown() override
    {
        m_desktop.reset();
        std::error_code ec;
        if (!m_root.empty())
            fs::remove_all(m_root, ec);
    }

    std::map<std::string, std::string> env() const
    {
        return {{"PELMORA_PREFIX", (m_root / "prefix").string()}, {"PELMORA_PROC", (m_root / "proc").string()}};
    }

    pid_t startManager() { return m_desktop->start(m_bin / "Manager", {}, m_bin, env(), m_root / "manager.log"); }

    std::string reg(std::vector<std::string> args, int* rc = nullptr)
    {
        std::vector<std::string> command = {"PELMORA_PREFIX=" + (m_root / "prefix").string(),
                                            (m_bin / "pelmora-reg").string()};
        command.insert(command.end(), args.begin(), args.end());
        return m_desktop->run(command, rc);
    }
    // The data column of one value's line in the key's listing, or "" when it is missing.
    std::string value(const std::string& name)
    {
        std::istringstream out(reg({"query", "HKCU\\Software\\Pelmora"}));
        const std::string start = "    " + name + "    ";
        for (std::string line; std::getline(out, line);)
            if (line.rfind(start, 0) == 0)
                return line.substr(line.rfind("    ") + 4);
        return {};
    }

    std::string managerWindow()
    {
        std::string id;
        testing_machine::Desktop::waitFor(
            [&] {
                auto ids = m_desktop->windowsByName("Pelmora Manager");
                if (ids.empty())
                    return false;
                id = ids.front();
                return true;
            },
            20s);
        return id;
    }

    void click(const std::string& window, int x, int y)
    {
        m_desktop->run(
            {"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }

    fs::path m_bin;
    fs::path m_root;
    std::unique_ptr<testing_machine::Desktop> m_desktop;
};

TEST_F(ManagerEndToEnd, OpensCentredRunsOnceAndAppliesAutomaticValues)
{
    // Stored levels unlike this machine's defaults, so that "Automatic" changes them.
    int rc = -1;
    reg({"add", "HKCU\\Software\\Pelmora", "/v", "Target Fre RAM", "/t", "REG_DWORD", "/d", "1", "/f"}, &rc);
    ASSERT_EQ(rc, 0);
    reg({"add", "HKCU\\Software\\Pelmora", "/v", "Minimum Free RAM", "/t", "REG_DWORD", "/d", "1", "/f"}, &rc);
    ASSERT_EQ(rc, 0);

    const pid_t first = startManager();
    const std::string window = managerWindow();
    ASSERT_FALSE(window.empty()) << "the window did not appear";

    // Centred on the 1024 x 768 desktop at its fixed size.
    std::istringstream shell(m_desktop->run({"xdotool", "getwindowgeometry", "--shell", window}));
    std::map<std::string, int> geometry;
    for (std::string line; std::getline(shell, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    EXPECT_EQ(geometry["WIDTH"], 404);
    EXPECT_EQ(geometry["HEIGHT"], 412);
    EXPECT_EQ(geometry["X"], (1024 - 404) / 2);
    EXPECT_EQ(geometry["Y"], (768 - 412) / 2);

    // A second start ends at once and leaves the first alone.
    const pid_t second = startManager();
    EXPECT_EQ(m_desktop->wait(second, 20s), 0);
    EXPECT_TRUE(m_desktop->running(first));
    EXPECT_EQ(m_desktop->windowsByName("Pelmora Manager").size(), 1u);

    click(window, kAutomaticX, kButtonRow);
    click(window, kApplyX, kButtonRow);
    const bool applied = testing_machine::Desktop::waitFor([&] { return value("Update") == "0x1"; }, 20s);
    if (!applied)
        m_desktop->screenshot(m_root.parent_path() / "pelmora-e2e-manager-failed.png");
    ASSERT_TRUE(applied) << "Apply did not store the values";
    EXPECT_EQ(value("Target Fre RAM"), "0x10");      // 64 / 4
    EXPECT_EQ(value("Minimum Free RAM"), "0x4");     // 64 / 16
    EXPECT_EQ(value("FreeCPU"), "0000000000805640"); // 90.0 as a little-endian double
    EXPECT_EQ(value("Menu1"), "0000000000003040");   // 16.0
    EXPECT_EQ(value("AutoStart"), "0x1");

    // Cancel ends the program.
    click(window, kCancelX, kButtonRow);
    EXPECT_EQ(m_desktop->wait(first, 20s), 0);
}

// A profile chosen on the "Disk Cache" page with the mouse and the keyboard, applied, and the restart
// declined: the sizes are in SYSTEM.INI and the Manager carries on.
TEST_F(ManagerEndToEnd, AChosenDiskCacheProfileIsAppliedToSystemIni)
{
    const pid_t manager = startManager();
    const std::string window = managerWindow();
    ASSERT_FALSE(window.empty());

    // Ctrl+Tab twice: the third page. Its profile list lies at (16, 240) of the page, below the tabs.
    m_desktop->run({"xdotool", "key", "--window", window, "ctrl+Tab", "ctrl+Tab"});
    click(window, kProfileListX, kProfileListY);
    m_desktop->keys({"Down", "Down", "Return"}); // from "User Defined" to "Power User"
    click(window, kApplyX, kButtonRow);
    ASSERT_TRUE(testing_machine::Desktop::waitFor([&] { return value("Update") == "0x1"; }, 20s))
        << "Apply did not finish";

    // The restart question; Escape answers No (as Return does: No is its default button).
    const bool asked = testing_machine::Desktop::waitFor(
        [&] { return !m_desktop->windowsByName("^Confirm$").empty(); }, 20s);
    if (!asked)
        m_desktop->screenshot(m_root.parent_path() / "pelmora-e2e-diskcache-failed.png");
    ASSERT_TRUE(asked) << "no restart question";
    m_desktop->run({"xdotool", "key", "--window", m_desktop->windowsByName("^Confirm$").front(), "Escape"});
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] { return m_desktop->windowsByName("^Confirm$").empty(); }, 20s));

    std::ifstream in(m_root / "prefix" / "drive_c" / "windows" / "SYSTEM.INI");
    std::map<std::string, std::string> vcache;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
            inSection = line == "[vcache]";
        else if (auto eq = line.find('='); inSection && eq != std::string::npos)
            vcache[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(vcache, (std::map<std::string, std::string>{
                          {"MinFileCache", "4096"}, {"MaxFileCache", "12288"}, {"CHUNKSIZE", "1024"}}));

    // Still running, not restarting: Cancel closes it.
    click(window, kCancelX, kButtonRow);
    EXPECT_EQ(m_desktop->wait(manager, 20s), 0);
}

// With the tray monitor running, an Apply in the Manager reaches it on its next tick: it reloads and
// clears "Update". The two meet only in the settings store, so no notification area is needed.
TEST_F(ManagerEndToEnd, ARunningPelmoraReloadsAppliedSettingsOnItsNextTick)
{
    const pid_t tray = m_desktop->start(m_bin / "Pelmora", {}, m_bin, env(), m_root / "tray.log");
    ASSERT_TRUE(testing_machine::Desktop::waitFor([&] { return value("Update") == "0x0"; }, 20s));

    reg({"add", "HKCU\\Software\\Pelmora", "/v", "Target Fre RAM", "/t", "REG_DWORD", "/d", "1", "/f"});
    const pid_t manager = startManager();
    const std::string window = managerWindow();
    ASSERT_FALSE(window.empty());
    click(window, kAutomaticX, kButtonRow);
    click(window, kApplyX, kButtonRow);
    EXPECT_TRUE(testing_machine::Desktop::waitFor([&] { return value("Target Fre RAM") == "0x10"; }, 20s));
    EXPECT_TRUE(testing_machine::Desktop::waitFor([&] { return value("Update") == "0x0"; }, 20s))
        << "the tray monitor did not reload";
    click(window, kCancelX, kButtonRow);
    EXPECT_EQ(m_desktop->wait(manager, 20s), 0);
    EXPECT_TRUE(m_desktop->running(tray));
}

// The About page of the real Manager shows the machine as it is on every tick (the free memory label and
// bar follow a rewritten meminfo), and each link clicked with the mouse reaches the desktop's opener,
// here a stand-in first on PATH that records what it was given.
TEST_F(ManagerEndToEnd, TheAboutPageShowsLiveFiguresAndItsLinksReachTheOpener)
{
    // Where things are in the window: the last two tabs, and the pages' origin below the tab row.
    constexpr int kTabRow = 12, kSponsorTabX = 317, kAboutTabX = 370;
    constexpr int kPageX = 2, kPageY = 25;

    const fs::path bin = m_root / "bin";
    const fs::path opened = m_root / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    auto environment = env();
    environment["PATH"] = bin.string() + ":" + std::getenv("PATH");

    const pid_t manager = m_desktop->start(m_bin / "Manager", {}, m_bin, environment, m_root / "manager.log");
    const std::string window = managerWindow();
    ASSERT_FALSE(window.empty());
    click(window, kAboutTabX, kTabRow);

    // The free memory's label and bar, as pixels.
    const auto memoryFigures = [&] {
        const fs::path shot = m_root / "about.png";
        const fs::path part = m_root / "memory.png";
        m_desktop->screenshot(shot, window);
        m_desktop->crop(shot, part, kPageX + 16, kPageY + 150, 370, 44);
        return m_desktop->run({"identify", "-format", "%#", part.string()});
    };
    const auto rewriteMeminfo = [&](int freeKb) {
        const fs::path next = m_root / "proc" / "meminfo.new";
        std::ofstream(next) << "MemTotal:          65536 kB\nMemFree:           " << freeKb
                            << " kB\nMemAvailable:      40000 kB\nSwapTotal:             0 kB\nSwapFree:              0 kB\n";
        fs::rename(next, m_root / "proc" / "meminfo");
    };
    // The figures once they have followed a change: different from `before`, then the same twice running.
    const auto changedFrom = [&](const std::string& before) {
        std::string now;
        testing_machine::Desktop::waitFor(
            [&] {
                now = memoryFigures();
                return !now.empty() && now != before && memoryFigures() == now;
            },
            10s);
        return now;
    };
    const std::string opening = memoryFigures();
    rewriteMeminfo(8192);
    const std::string quarter = changedFrom(opening);
    ASSERT_NE(quarter, opening) << "the figures did not follow the machine";
    rewriteMeminfo(32768);
    const std::string half = changedFrom(quarter);
    ASSERT_NE(half, quarter) << "the figures did not follow the machine";
    rewriteMeminfo(8192);
    EXPECT_TRUE(testing_machine::Desktop::waitFor([&] { return memoryFigures() == quarter; }, 10s))
        << "the same machine did not show the same figures";

    // The two links of this page, then the picture and the link of the sponsor's page.
    click(window, kPageX + 70, kPageY + 286);  // the author's address
    click(window, kPageX + 110, kPageY + 302); // the home page
    click(window, kPageX + 16, kPageY + 286);  // "Email :" is no link
    click(window, kSponsorTabX, kTabRow);
    click(window, kPageX + 70, kPageY + 80);   // the picture
    click(window, kPageX + 260, kPageY + 262); // "Download/upgrade now! Free!"
    const std::string expected = "1 mailto:pelmora@example.org\n1 https://pelmora.example.org/\n"
                                 "1 https://quorvia.example.com/download\n1 https://quorvia.example.com/download\n";
    std::string got;
    const bool all = testing_machine::Desktop::waitFor(
        [&] {
            std::ifstream in(opened);
            got.assign(std::istreambuf_iterator<char>(in), {});
            return got == expected;
        },
        10s);
    if (!all)
        m_desktop->screenshot(m_root.parent_path() / "pelmora-e2e-about-failed.png");
    EXPECT_EQ(got, expected);

    click(window, kCancelX, kButtonRow);
    EXPECT_EQ(m_desktop->wait(manager, 20s), 0);
}

} // namespace

namespace {

// SIGTERM, SIGHUP and SIGINT (a log-out, kill, Ctrl+C) end the Manager as closing its window does:
// exit 0, the window and its registration gone, and nothing saved of what was changed without Apply.
TEST_F(ManagerEndToEnd, EachEndingSignalClosesTheWindowWithoutApplying)
{
    int rc = -1;
    reg({"add", "HKCU\\Software\\Pelmora", "/v", "Target Fre RAM", "/t", "REG_DWORD", "/d", "1", "/f"}, &rc);
    ASSERT_EQ(rc, 0);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t manager = startManager();
        const std::string window = managerWindow();
        ASSERT_FALSE(window.empty()) << "the window did not appear";
        const std::string before = reg({"query", "HKCU\\Software\\Pelmora"});
        click(window, kAutomaticX, kButtonRow);  // changes the levels, not applied

        ASSERT_EQ(kill(manager, signal), 0);
        EXPECT_EQ(m_desktop->wait(manager, 20s), 0);
        EXPECT_TRUE(m_desktop->windowsByName("Pelmora Manager").empty());
        EXPECT_EQ(reg({"query", "HKCU\\Software\\Pelmora"}), before);
        EXPECT_EQ(value("Target Fre RAM"), "0x1");
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_root / "prefix" / "run" / "windows", ec))
            EXPECT_EQ(e.path().filename().string().front(), '.') << "a window registration is left: " << e.path();
    }
}

} // namespace
