// The real tray monitor on a StatusNotifierItem panel, as KDE Plasma, GNOME's AppIndicator extension,
// Cinnamon and waybar host icons: a watcher of our own on a private bus (dbus-run-session, never the
// machine's own bus), Xvfb for the windows. The test plays the panel: it reads the item's tooltip, asks
// for the context menu at a position of its choosing, and activates the icon twice in quick succession.
#include "Desktop.h"
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_machine::Desktop;
using testing_machine::XWindow;

namespace {

constexpr unsigned kTotalMb = 4096;
constexpr unsigned kFreeMb = 731;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "sni-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

class StatusNotifierItem : public ::testing::Test {
protected:
    fs::path root, bin, state;
    std::unique_ptr<Desktop> desktop;
    std::string address, service, path;
    pid_t watcher = -1, session = -1, pelmora = -1;

    void SetUp() override
    {
        if (!Desktop::toolsInstalled() || desktop_test::run({"sh", "-c", "command -v dbus-run-session"}).code != 0)
            GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or dbus-run-session is not installed";
        application();
        bin = std::getenv("PELMORA_BIN_DIR");
        char dir[] = "/tmp/pelmora-sni-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        fs::create_directories(root / "prefix");
        fs::create_directories(root / "proc");
        // /proc reports its files as empty, so a file copy would copy nothing: the text is read instead.
        std::ofstream(root / "proc" / "stat") << desktop_test::readFile("/proc/stat");
        writeMeminfo(kFreeMb, kFreeMb);
        desktop = std::make_unique<Desktop>();

        // The private bus and its watcher.
        state = root / "watcher";
        const fs::path watcherProgram = fs::path(std::getenv("PELMORA_BUILD_DIR")) / "tests" / "sni-watcher";
        std::vector<std::string> args = {"--", watcherProgram.string()};
        for (const std::string& option : watcherOptions())
            args.push_back(option);
        args.push_back(state.string());
        session = desktop->start("/usr/bin/dbus-run-session", args, root, {}, root / "watcher.log");
        ASSERT_TRUE(Desktop::waitFor([&] { return fs::exists(state.string() + ".address"); }, 20s))
            << desktop_test::readFile(root / "watcher.log");
        std::istringstream(desktop_test::readFile(state.string() + ".address")) >> address >> watcher;
        ASSERT_FALSE(address.empty());
    }

    // The watcher's options: none for a watcher that only lists the items.
    virtual std::vector<std::string> watcherOptions() const { return {}; }

    void TearDown() override
    {
        // A stopped watcher is let go on first, so that it can end.
        if (watcher > 0)
            kill(watcher, SIGCONT);
        // Closing the watcher ends its session: dbus-run-session takes the bus daemon down with it.
        if (watcher > 0)
            kill(watcher, SIGTERM);
        if (session > 0)
            desktop->wait(session, 10s);
        for (pid_t pid : others)
            desktop_test::end(pid);
        desktop.reset();
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }

    std::map<std::string, std::string> programEnvironment() const
    {
        return {{"PELMORA_PREFIX", (root / "prefix").string()},
                {"PELMORA_PROC", (root / "proc").string()},
                {"DBUS_SESSION_BUS_ADDRESS", address}};
    }

    // The item the watcher learnt of: its bus name and path.
    bool itemRegistered()
    {
        std::istringstream in(desktop_test::readFile(state.string() + ".items"));
        return static_cast<bool>(in >> service >> path);
    }

    QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("sni-test"));
    }

    // The title of the item's ToolTip property, (s a(iiay) s s): icon name, icon pixmaps, title, text.
    QString toolTipTitle()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QString::fromStdString(service), QString::fromStdString(path),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = bus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        arg.beginArray();
        while (!arg.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            arg.beginStructure();
            arg >> width >> height >> pixels;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        return title;
    }

    // Calls one of the item's methods with a position, without waiting for it to be handled.
    void call(const char* method, int x, int y)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromStdString(service), QString::fromStdString(path),
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QString::fromLatin1(method));
        m << x << y;
        bus().call(m, QDBus::NoBlock);
    }

    std::string reg(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {(bin / "pelmora-reg").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return desktop_test::run(argv, {{"PELMORA_PREFIX", (root / "prefix").string()}}).out;
    }

    // The open menu: a mapped top-level window of the tray monitor, tall enough for its 13 items.
    std::optional<XWindow> openMenu() const
    {
        const auto visible = desktop->visibleWindowsByClass("^Pelmora$");
        for (const XWindow& w : desktop->windowTree())
            if (w.wmClass == "Pelmora" && w.depth == 1 && w.height >= 100 &&
                std::find(visible.begin(), visible.end(), w.id) != visible.end())
                return w;
        return std::nullopt;
    }

    std::vector<pid_t> others;

    void writeMeminfo(unsigned freeMb, unsigned availableMb)
    {
        {
            std::ofstream out(root / "proc" / "meminfo.new");
            out << "MemTotal: " << kTotalMb * 1024 << " kB\nMemFree: " << freeMb * 1024
                << " kB\nMemAvailable: " << availableMb * 1024 << " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
        }
        fs::rename(root / "proc" / "meminfo.new", root / "proc" / "meminfo");
    }
};

TEST_F(StatusNotifierItem, ToolTipMenuAndDoubleActivation)
{
    pelmora = desktop->start(bin / "Pelmora", {}, root, programEnvironment(), root / "pelmora.log");
    ASSERT_TRUE(Desktop::waitFor([&] { return itemRegistered(); }, 30s))
        << "the item never registered\n"
        << desktop_test::readFile(root / "pelmora.log");

    // The tooltip carries the hint, with the figure of our meminfo.
    const QString hint = QStringLiteral("Pelmora (%1 MB)").arg(kFreeMb);
    QString title;
    EXPECT_TRUE(Desktop::waitFor([&] { return (title = toolTipTitle()) == hint; }, 20s)) << title.toStdString();

    // The context request opens our menu at the position the panel passed, not at the pointer: its
    // right edge at x and its bottom above y, as on the taskbar.
    desktop->moveMouse(5, 5);
    call("ContextMenu", 600, 700);
    std::optional<XWindow> menu;
    ASSERT_TRUE(Desktop::waitFor([&] { return (menu = openMenu()).has_value(); }, 20s)) << "the menu did not open";
    EXPECT_NEAR(menu->x + menu->width, 600, 2);
    EXPECT_LT(menu->y + menu->height, 700);
    EXPECT_GT(menu->y, 300);

    // The menu has the keyboard: the eighth item that takes it is "Disable Pelmora".
    desktop->keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(Desktop::waitFor([&] { return !openMenu(); }, 20s)) << "the menu stayed open";
    std::string stored;
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            stored = reg({"query", "HKCU\\Software\\Pelmora", "/v", "Pelmora_Stat"});
            return stored.find("Pelmora_Stat    REG_DWORD    0x0") != std::string::npos;
        },
        20s))
        << stored;

    // Two activations within the double-click interval are a double click: the Manager opens.
    call("Activate", 600, 700);
    call("Activate", 600, 700);
    std::optional<XWindow> window;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            for (const XWindow& w : desktop->windowTree())
                if (w.name == "Pelmora Manager" && w.depth == 1)
                    window = w;
            return window.has_value();
        },
        30s))
        << "no Manager window\n"
        << desktop_test::readFile(root / "pelmora.log");
    others.push_back(desktop->windowPid(window->id));
}

// A watcher that holds its name and never answers (stopped here) holds nothing: with no tray to show
// the icon in, the monitor runs on and asks the watcher again without waiting for its answer, so its
// main thread waits in the event loop, not in a bus call, and a SIGTERM ends it at once.
TEST_F(StatusNotifierItem, AWatcherThatNeverAnswersHoldsNothing)
{
    ASSERT_EQ(kill(watcher, SIGSTOP), 0);
    pelmora = desktop->start(bin / "Pelmora", {}, root, programEnvironment(), root / "pelmora.log");
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return desktop_test::readFile(root / "pelmora.log").find("no notification area") != std::string::npos; },
        30s))
        << desktop_test::readFile(root / "pelmora.log");

    // The main thread's system call, sampled for three seconds: a bus call waits in futex (202), the
    // event loop in poll (7) or ppoll (271).
    int samples = 0, waitingForTheBus = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        std::istringstream call(desktop_test::readFile("/proc/" + std::to_string(pelmora) + "/syscall"));
        int number = -1;
        if (call >> number) {
            ++samples;
            waitingForTheBus += number == 202;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(samples, 50);
    EXPECT_LT(waitingForTheBus, samples / 4) << waitingForTheBus << " of " << samples << " samples in a bus call";

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pelmora, SIGTERM), 0);
    EXPECT_EQ(desktop->wait(pelmora, 20s), 0);
    std::printf("ended %lld ms after SIGTERM\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - signalled)
                                           .count()));
}

// A panel that watches the item: the panel fetches each new image (NewIcon) and tooltip (NewToolTip)
// as they are announced.
class StatusNotifierPanel : public StatusNotifierItem {
protected:
    std::vector<std::string> watcherOptions() const override { return {"--host"}; }

    // The images the panel has fetched so far, in order.
    std::vector<QImage> fetchedIcons() const
    {
        std::vector<QImage> icons;
        for (int n = 1;; ++n) {
            const fs::path file = state.string() + ".icon-" + std::to_string(n) + ".png";
            if (!fs::exists(file))
                return icons;
            icons.emplace_back(QString::fromStdString(file.string()));
        }
    }
    static int pixelsOf(const QImage& image, QRgb colour)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
        return count;
    }
};

// The hint on a panel follows the free memory: each change is announced, and the panel's tip is the
// new one, as the shell changes the tip of a shown icon.
TEST_F(StatusNotifierPanel, TheTooltipIsAnnouncedWhenItChanges)
{
    pelmora = desktop->start(bin / "Pelmora", {}, root, programEnvironment(), root / "pelmora.log");
    const auto tips = [&] { return desktop_test::readFile(state.string() + ".tooltips"); };
    ASSERT_TRUE(Desktop::waitFor([&] { return tips().find("Pelmora (731 MB)") != std::string::npos; }, 30s))
        << tips() << desktop_test::readFile(root / "pelmora.log");
    writeMeminfo(600, 600);
    EXPECT_TRUE(Desktop::waitFor([&] { return tips().find("Pelmora (600 MB)") != std::string::npos; }, 20s))
        << tips();
}

// While a recovery holds the program, the panel that fetches the busy image gets it: the requests of
// the panel are answered between the steps of the fill. Real recoveries of 512 MB (16 steps), the level
// icon with its yellow bar while busy.
TEST_F(StatusNotifierPanel, ThePanelGetsTheBusyIconDuringARecovery)
{
    const std::pair<std::string, std::string> values[] = {
        {"RAMIcon", "1"}, {"Target Fre RAM", "512"}, {"Minimum Free RAM", "2"}, {"Disable_CPU_detect", "1"}};
    for (const auto& [name, value] : values)
        reg({"add", "HKCU\\Software\\Pelmora", "/v", name, "/t", "REG_DWORD", "/d", value, "/f"});
    pelmora = desktop->start(bin / "Pelmora", {}, root, programEnvironment(), root / "pelmora.log");
    ASSERT_TRUE(Desktop::waitFor([&] { return itemRegistered() && !fetchedIcons().empty(); }, 30s))
        << desktop_test::readFile(root / "pelmora.log");

    // Memory runs low (1 MB free, 700 MB the machine can back): a recovery of 512 MB every second.
    writeMeminfo(1, 700);
    int busy = 0;
    std::vector<QImage> icons;
    Desktop::waitFor(
        [&] {
            icons = fetchedIcons();
            busy = 0;
            for (const QImage& icon : icons)
                busy += pixelsOf(icon, qRgb(255, 255, 0)) >= 10;
            return busy >= 2;
        },
        30s);
    writeMeminfo(kFreeMb, kFreeMb);
    std::printf("busy in %d of %zu images the panel fetched; the largest %dx%d\n", busy, icons.size(),
                icons.empty() ? 0 : icons.back().width(), icons.empty() ? 0 : icons.back().height());
    EXPECT_GE(busy, 2) << "the panel never got the busy icon\n" << desktop_test::readFile(root / "pelmora.log");
}

}  // namespace
