// The real tray monitor on a desktop without a notification area (stock GNOME without the AppIndicator
// extension), on Xvfb: started by its user it tells them once, through a notification server of the
// test's own on a private session bus (dbus-daemon --session), that it runs without an icon and what to
// install; started at log-on, or with a tray there in time, it says nothing; with no notification
// server the words go to standard error.
#include "Desktop.h"
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_machine::Desktop;

namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        out.push_back(field);
    return out;
}

class NoTrayNotice : public ::testing::Test {
protected:
    fs::path root, bin, state;
    std::unique_ptr<Desktop> desktop;
    std::string address;

    void SetUp() override
    {
        if (!Desktop::toolsInstalled() || desktop_test::run({"sh", "-c", "command -v dbus-daemon"}).code != 0)
            GTEST_SKIP() << "Xvfb, trayer, the X tools or dbus-daemon is not installed";
        bin = std::getenv("PELMORA_BIN_DIR");
        char dir[] = "/tmp/pelmora-notice-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        fs::create_directories(root / "prefix");
        fs::create_directories(root / "proc");
        // /proc reports its files as empty, so a file copy would copy nothing: the text is read instead.
        std::ofstream(root / "proc" / "stat") << desktop_test::readFile("/proc/stat");
        std::ofstream(root / "proc" / "meminfo")
            << "MemTotal: 4194304 kB\nMemFree: 748544 kB\nMemAvailable: 748544 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
        desktop = std::make_unique<Desktop>();
        // The private session bus: its address is the first line it prints. It has no service folders,
        // so that a notification daemon installed on the machine is never started by the first call to
        // its name: the only server on it is the test's own, when the test starts one.
        std::ofstream(root / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
               "<allow own=\"*\"/></policy>"
               "</busconfig>\n";
        desktop->start("/usr/bin/dbus-daemon",
                       {"--config-file=" + (root / "bus.conf").string(), "--nofork", "--print-address"}, root, {},
                       root / "bus.log");
        const auto printed = [&] { return desktop_test::readFile(root / "bus.log").find('\n') != std::string::npos; };
        ASSERT_TRUE(Desktop::waitFor(printed, 20s)) << desktop_test::readFile(root / "bus.log");
        address = lines(desktop_test::readFile(root / "bus.log")).front();
        ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
        state = root / "server";
    }

    void TearDown() override
    {
        desktop.reset();  // ends the tray monitor, the server and the bus
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }

    void startServer()
    {
        const fs::path server = fs::path(std::getenv("PELMORA_BUILD_DIR")) / "tests" / "notification-server";
        desktop->start(server, {state.string()}, root, {{"DBUS_SESSION_BUS_ADDRESS", address}}, root / "server.log");
        ASSERT_TRUE(Desktop::waitFor([&] { return fs::exists(state.string() + ".ready"); }, 20s))
            << desktop_test::readFile(root / "server.log");
    }

    pid_t startPelmora(std::map<std::string, std::string> extra = {})
    {
        extra["PELMORA_PREFIX"] = (root / "prefix").string();
        extra["PELMORA_PROC"] = (root / "proc").string();
        extra["DBUS_SESSION_BUS_ADDRESS"] = address;
        return desktop->start(bin / "Pelmora", {}, root, extra, root / "pelmora.log");
    }

    std::string log() const { return desktop_test::readFile(root / "pelmora.log"); }
    std::vector<std::string> calls() const { return lines(desktop_test::readFile(state.string() + ".calls")); }

    // Waits until the tray monitor has found no notification area, then past the notice's delay (five
    // seconds) with a margin: what it was to say by then, it has said.
    void waitPastTheNotice()
    {
        ASSERT_TRUE(Desktop::waitFor([&] { return log().find("no notification area") != std::string::npos; }, 20s))
            << log();
        std::this_thread::sleep_for(8s);
    }
};

TEST_F(NoTrayNotice, StartedByItsUserItSaysOnceThroughTheDesktop)
{
    startServer();
    const pid_t pelmora = startPelmora();
    ASSERT_TRUE(Desktop::waitFor([&] { return !calls().empty(); }, 30s)) << log();
    const auto notice = fields(calls().front());
    ASSERT_EQ(notice.size(), 5u) << calls().front();
    EXPECT_EQ(notice[0], "Pelmora");
    EXPECT_EQ(notice[1], "pelmora");
    EXPECT_EQ(notice[2], "Pelmora is running without an icon");
    EXPECT_NE(notice[3].find("gnome-shell-extension-appindicator"), std::string::npos) << notice[3];
    EXPECT_EQ(notice[4], "org.example.Pelmora");
    // Once: the monitor goes on without its icon, and says nothing more.
    std::this_thread::sleep_for(7s);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_TRUE(desktop->running(pelmora)) << log();
    EXPECT_EQ(log().find("running without an icon"), std::string::npos) << log();
}

TEST_F(NoTrayNotice, StartedAtLogOnOrWithATrayItSaysNothing)
{
    startServer();
    const pid_t atLogOn = startPelmora({{"PELMORA_STARTED_AT_LOGON", "1"}});
    waitPastTheNotice();
    EXPECT_TRUE(calls().empty()) << desktop_test::readFile(state.string() + ".calls");
    EXPECT_TRUE(desktop->running(atLogOn)) << log();
    ::kill(atLogOn, SIGTERM);
    ASSERT_GE(desktop->wait(atLogOn, 20s), 0);

    // A tray up in time: the icon is shown, and there is nothing to tell.
    desktop->startTrayHost();
    const pid_t withTray = startPelmora();
    ASSERT_TRUE(Desktop::waitFor([&] { return !desktop->visibleWindowsByClass("^Pelmora$").empty(); }, 30s)) << log();
    std::this_thread::sleep_for(7s);
    EXPECT_TRUE(calls().empty()) << desktop_test::readFile(state.string() + ".calls");
    EXPECT_TRUE(desktop->running(withTray)) << log();
}

TEST_F(NoTrayNotice, WithoutANotificationServerStandardErrorSaysIt)
{
    startPelmora();
    EXPECT_TRUE(Desktop::waitFor([&] { return log().find("running without an icon") != std::string::npos; }, 30s))
        << log();
    EXPECT_NE(log().find("Pelmora: Pelmora is running without an icon. "), std::string::npos) << log();
    EXPECT_NE(log().find("gnome-shell-extension-appindicator"), std::string::npos) << log();
}

}  // namespace
