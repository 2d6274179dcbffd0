// The installed programs in a Wayland session: sway as a headless wlroots compositor (pixman
// rendering, one virtual output) with waybar as the panel that hosts StatusNotifierItems, on a
// private bus (dbus-run-session). Sway refuses to run as root, so as root the test runs the session
// and the programs as an unprivileged user of its own. It plays the panel's clicks over D-Bus, types
// with wtype and reads the windows from swaymsg.
//
// With PELMORA_SCREENSHOT_DIR set, it leaves pictures of the bar, the open menu and the Manager there.
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace std::chrono_literals;

namespace {

constexpr char TestUser[] = "pelmora-wl";
constexpr unsigned kFreeMb = 613;

struct SwayWindow {
    std::string appId;
    bool focused = false, floating = false;
    int x = 0, y = 0, width = 0, height = 0;  // the window's own area, without decorations
};

class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"sway", "waybar", "grim", "wtype", "swaymsg", "dbus-run-session", "setpriv"})
            if (run({"sh", "-c", std::string("command -v ") + tool}).code != 0)
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(tree.ok()) << tree.installLog().out << tree.installLog().err;
        if (const char* dir = std::getenv("PELMORA_SCREENSHOT_DIR"))
            shots = dir;

        // As root: a user of its own (made once), who owns the session's folders.
        if (geteuid() == 0) {
            if (!getpwnam(TestUser)) {
                ASSERT_EQ(run({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                               "/usr/sbin/nologin", TestUser})
                              .code,
                          0);
            }
            const passwd* pw = getpwnam(TestUser);
            ASSERT_NE(pw, nullptr);
            user = {"setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                    "--clear-groups"};
            owner = {pw->pw_uid, pw->pw_gid};
        }
        session = tree.root() / "session";
        for (const char* dir : {"run", "home", "proc"})
            fs::create_directories(session / dir);
        fs::copy_file("/proc/stat", session / "proc" / "stat");
        std::ofstream(session / "proc" / "meminfo") << "MemTotal: 4194304 kB\nMemFree: " << kFreeMb * 1024
                                                    << " kB\nMemAvailable: " << kFreeMb * 1024
                                                    << " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
        writeConfig();
        ::chmod(tree.root().c_str(), 0755);
        ::chmod((session / "run").c_str(), 0700);
        if (owner)
            for (const fs::path& p : {session, tree.settings()}) {
                ASSERT_EQ(::chown(p.c_str(), owner->first, owner->second), 0);
                for (const auto& e : fs::recursive_directory_iterator(p))
                    ASSERT_EQ(::lchown(e.path().c_str(), owner->first, owner->second), 0);
            }

        sway = spawn(asUser({"dbus-run-session", "--config-file=" + (session / "bus.conf").string(), "--", "sway", "-c",
                             (session / "sway.cfg").string()},
                            {{"WLR_BACKENDS", "headless"},
                             {"WLR_RENDERER", "pixman"},
                             {"WLR_HEADLESS_OUTPUTS", "1"},
                             {"WLR_LIBINPUT_NO_DEVICES", "1"}}),
                     {}, session, session / "sway.log");
        ASSERT_TRUE(waitFor([&] { return fs::exists(session / "env"); }, 30s)) << readFile(session / "sway.log");
        std::istringstream env(readFile(session / "env"));
        for (std::string line; std::getline(env, line);)
            for (const char* key : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SWAYSOCK"})
                if (line.rfind(std::string(key) + "=", 0) == 0)
                    sessionEnv[key] = line.substr(std::strlen(key) + 1);
        ASSERT_EQ(sessionEnv.size(), 3u) << readFile(session / "env");
        // A keyboard that stays for the whole session: without one the seat has none, and each wtype
        // would add and take away the only keyboard, racing the client for its keys. (It would press
        // Escape after an hour; it is ended long before.)
        keyboard = spawn(asUser({"wtype", "-s", "3600000", "-k", "Escape"}), {}, session, session / "keyboard.log");
        if (!barAtStart)
            return;
        // The panel is up once it holds the watcher's name.
        ASSERT_TRUE(waitFor([&] { return !busCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                   "org.freedesktop.DBus.Properties.Get",
                                                   {"string:org.kde.StatusNotifierWatcher",
                                                    "string:RegisteredStatusNotifierItems"})
                                                .empty(); },
                            30s))
            << readFile(session / "waybar.log");
    }

    void TearDown() override
    {
        for (const char* program : {"Manager", "Pelmora"})
            for (pid_t pid : tree.running(program))
                end(pid);
        end(keyboard);
        // The compositor's end takes the panel with it, and dbus-run-session then ends
        // the bus; ended from outside, dbus-run-session would leave both behind.
        if (sway > 0 && !sessionEnv.empty())
            runAsUser({"swaymsg", "exit"});
        int status = 0;
        if (sway > 0 && !waitFor([&] { return waitpid(sway, &status, WNOHANG) == sway; }, 20s))
            end(sway);
    }

    void writeConfig()
    {
        // The session's bus, without service activation: nothing is started on demand (the
        // accessibility bus, for one), so nothing outlives the session.
        std::ofstream(session / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            << "<busconfig><type>session</type><listen>unix:tmpdir=" << (session / "run").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
            << "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        std::ofstream(session / "sway.cfg")
            << "output HEADLESS-1 resolution 1024x768 position 0 0\n"
            << "default_border none\n"
            // Written whole, then renamed: the test never reads half of it.
            << "exec env > " << (session / "env.part").string() << " && mv " << (session / "env.part").string()
            << " " << (session / "env").string() << "\n"
            << (barAtStart ? "exec " + barCommand() + "\n" : "");
        std::ofstream(session / "waybar.json")
            << R"({"layer": "top", "position": "bottom", "height": 28, "modules-right": ["tray"],)"
            << R"( "tray": {"icon-size": 16, "spacing": 6}})";
        // Room to the tray's right, so that its last icon stands clear of the screen's edge (and wholly in
        // the pictures of the bar).
        std::ofstream(session / "waybar.css") << "window#waybar { background: #2b303b; }\n"
                                              << "#tray { padding: 0 8px; }\n";
    }

    std::string barCommand() const
    {
        return "waybar -c " + (session / "waybar.json").string() + " -s " + (session / "waybar.css").string() +
               " > " + (session / "waybar.log").string() + " 2>&1";
    }

    // `argv` as the session's user, with a clean environment: the session's plus `extra`.
    std::vector<std::string> asUser(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& extra = {}) const
    {
        std::vector<std::string> out = user;
        out.insert(out.end(), {"env", "-i", "HOME=" + (session / "home").string(),
                               "XDG_RUNTIME_DIR=" + (session / "run").string(), "PATH=/usr/bin:/bin",
                               "PELMORA_PREFIX=" + tree.settings().string(),
                               "PELMORA_PROC=" + (session / "proc").string()});
        for (const auto& [k, v] : sessionEnv)
            out.push_back(k + "=" + v);
        for (const auto& [k, v] : extra)
            out.push_back(k + "=" + v);
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }
    Finished runAsUser(const std::vector<std::string>& argv) const { return run(asUser(argv), {}, session, 30s); }

    // dbus-send on the session's bus; its printed reply, empty when the call failed.
    std::string busCall(const std::string& dest, const std::string& path, const std::string& method,
                        const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply", "--dest=" + dest, path, method};
        argv.insert(argv.end(), args.begin(), args.end());
        const Finished r = runAsUser(argv);
        return r.code == 0 ? r.out : std::string();
    }

    // The item's bus name, once the panel has learnt of it.
    std::string itemService() const
    {
        const std::string items = busCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                          "org.freedesktop.DBus.Properties.Get",
                                          {"string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"});
        const auto at = items.find("string \"");
        if (at == std::string::npos)
            return {};
        const auto start = at + 8;
        return items.substr(start, items.find('/', start) - start);
    }

    std::vector<SwayWindow> windows() const
    {
        const Finished r = runAsUser({"swaymsg", "-r", "-t", "get_tree"});
        std::vector<SwayWindow> out;
        std::function<void(const QJsonObject&, bool)> walk = [&](const QJsonObject& node, bool floating) {
            if (node.contains(QStringLiteral("app_id")) && !node.value(QStringLiteral("app_id")).isNull()) {
                SwayWindow w;
                w.appId = node.value(QStringLiteral("app_id")).toString().toStdString();
                w.focused = node.value(QStringLiteral("focused")).toBool();
                w.floating = floating;
                const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
                const QJsonObject own = node.value(QStringLiteral("window_rect")).toObject();
                w.x = rect.value(QStringLiteral("x")).toInt() + own.value(QStringLiteral("x")).toInt();
                w.y = rect.value(QStringLiteral("y")).toInt() + own.value(QStringLiteral("y")).toInt();
                w.width = own.value(QStringLiteral("width")).toInt();
                w.height = own.value(QStringLiteral("height")).toInt();
                out.push_back(w);
            }
            for (const auto& child : node.value(QStringLiteral("nodes")).toArray())
                walk(child.toObject(), false);
            for (const auto& child : node.value(QStringLiteral("floating_nodes")).toArray())
                walk(child.toObject(), true);
        };
        walk(QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object(), false);
        return out;
    }
    std::optional<SwayWindow> window(const std::string& appId) const
    {
        for (const SwayWindow& w : windows())
            if (w.appId == appId)
                return w;
        return std::nullopt;
    }

    QImage screenshot(const std::string& name) const
    {
        const fs::path png = session / (name + ".png");
        runAsUser({"grim", png.string()});
        return QImage(QString::fromStdString(png.string()));
    }
    // A screenshot once `w` has painted: its items and frames put many colours into its area.
    QImage paintedShot(const SwayWindow& w) const
    {
        QImage shot;
        waitFor(
            [&] {
                shot = screenshot("painted");
                if (shot.isNull())
                    return false;
                std::set<QRgb> colours;
                for (int y = w.y; y < w.y + w.height; y += 2)
                    for (int x = w.x; x < w.x + w.width; x += 2)
                        colours.insert(shot.pixel(x, y));
                return colours.size() >= 8;
            },
            10s);
        return shot;
    }
    void save(const QImage& shot, const QRect& area, const std::string& name, int scale = 1) const
    {
        if (shots.empty())
            return;
        fs::create_directories(shots);
        const QImage part = shot.copy(area);
        part.scaled(part.size() * scale, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(QString::fromStdString((shots / (name + ".png")).string()));
    }

    std::string stored(const std::string& value) const
    {
        return runAsUser({(tree.installFolder() / "pelmora-reg").string(), "query", "HKCU\\Software\\Pelmora", "/v",
                          value})
            .out;
    }

    InstalledTree tree;
    fs::path session, shots;
    std::vector<std::string> user;
    std::optional<std::pair<uid_t, gid_t>> owner;
    std::map<std::string, std::string> sessionEnv;
    pid_t sway = -1, keyboard = -1;
    bool barAtStart = true;  // the panel starts with the session, before the tray monitor
};

TEST_F(WaylandSession, TrayMenuKeyboardAndManagerOnWaybar)
{
    spawn(asUser({(tree.prefix() / "bin" / "pelmora").string()}), {}, session, session / "pelmora.log");
    std::string service;
    ASSERT_TRUE(waitFor([&] { return !(service = itemService()).empty(); }, 30s))
        << "the item never reached the panel\n"
        << readFile(session / "pelmora.log") << readFile(session / "waybar.log");

    // The icon is drawn in the bar's tray, at its right end.
    const QRect tray(1024 - 40, 768 - 28, 40, 28);
    QImage shot;
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshot("bar");
            if (shot.isNull())
                return false;
            const QRgb background = shot.pixel(tray.left(), tray.top());
            int drawn = 0;
            for (int y = tray.top(); y <= tray.bottom(); ++y)
                for (int x = tray.left(); x <= tray.right(); ++x)
                    drawn += shot.pixel(x, y) != background;
            return drawn >= 30;
        },
        20s))
        << "no icon in the bar";
    save(shot, QRect(1024 - 120, 768 - 28, 120, 28), "wayland-bar", 3);

    // The panel's context request opens our menu, as a window of its own with the keyboard.
    const std::string item = "/StatusNotifierItem";
    ASSERT_FALSE(busCall(service, item, "org.kde.StatusNotifierItem.ContextMenu", {"int32:1010", "int32:754"}).empty());
    std::optional<SwayWindow> menu;
    ASSERT_TRUE(waitFor([&] { return (menu = window("Pelmora")) && menu->focused; }, 20s)) << "the menu did not open";
    EXPECT_TRUE(menu->floating);
    EXPECT_GE(menu->height, 150);
    EXPECT_LT(menu->width, 400);
    if (!shots.empty())
        save(paintedShot(*menu), QRect(menu->x - 30, menu->y - 40, menu->width + 60, menu->height + 70),
             "wayland-menu");

    // Down eight times reaches "Disable Pelmora" (separators take no keys); Return chooses it.
    ASSERT_EQ(runAsUser({"wtype", "-k", "Down", "-k", "Down", "-k", "Down", "-k", "Down", "-k", "Down", "-k", "Down",
                         "-k", "Down", "-k", "Down", "-k", "Return"})
                  .code,
              0);
    EXPECT_TRUE(waitFor([&] { return stored("Pelmora_Stat").find("REG_DWORD    0x0") != std::string::npos; }, 20s))
        << stored("Pelmora_Stat");
    EXPECT_TRUE(waitFor([&] { return !window("Pelmora"); }, 20s)) << "the menu stayed open";

    // Two quick activations are a double click: the Manager opens, at its own size.
    busCall(service, item, "org.kde.StatusNotifierItem.Activate", {"int32:1010", "int32:754"});
    busCall(service, item, "org.kde.StatusNotifierItem.Activate", {"int32:1010", "int32:754"});
    std::optional<SwayWindow> manager;
    ASSERT_TRUE(waitFor([&] { return (manager = window("Manager")).has_value() && manager->width > 0; }, 30s))
        << "no Manager window\n"
        << readFile(session / "pelmora.log");
    EXPECT_EQ(manager->width, 404);
    EXPECT_EQ(manager->height, 412);
    EXPECT_TRUE(manager->floating);
    // A menu that loses the focus to another window closes, as a click beside it would close it.
    ASSERT_FALSE(busCall(service, item, "org.kde.StatusNotifierItem.ContextMenu", {"int32:1010", "int32:754"}).empty());
    ASSERT_TRUE(waitFor([&] { return (menu = window("Pelmora")) && menu->focused; }, 20s)) << "no second menu";
    EXPECT_EQ(runAsUser({"swaymsg", "[app_id=\"Manager\"]", "focus"}).code, 0);
    EXPECT_TRUE(waitFor([&] { return !window("Pelmora"); }, 20s)) << "the menu stayed open beside the Manager";

    if (!shots.empty())
        save(paintedShot(*manager), QRect(manager->x - 4, manager->y - 30, manager->width + 8, manager->height + 34),
             "wayland-manager");
}

// While recoveries of 512 MB hold the program, waybar shows the busy icon: it fetches the new image
// from the program, which answers the panel between the steps of the fill. Screenshots of the bar show
// the level icon's bar yellow (busy) beside green (idle).
TEST_F(WaylandSession, WaybarShowsTheBusyIconDuringARecovery)
{
    const std::pair<std::string, std::string> values[] = {
        {"RAMIcon", "1"}, {"Target Fre RAM", "512"}, {"Minimum Free RAM", "2"}, {"Disable_CPU_detect", "1"}};
    for (const auto& [name, value] : values)
        ASSERT_EQ(runAsUser({(tree.installFolder() / "pelmora-reg").string(), "add", "HKCU\\Software\\Pelmora", "/v",
                             name, "/t", "REG_DWORD", "/d", value, "/f"})
                      .code,
                  0);
    spawn(asUser({(tree.prefix() / "bin" / "pelmora").string()}), {}, session, session / "pelmora.log");
    ASSERT_TRUE(waitFor([&] { return !itemService().empty(); }, 30s)) << readFile(session / "pelmora.log");

    // The icon's pixels in the bar's tray: greenish (the idle bar) or yellowish (the busy bar).
    const QRect tray(1024 - 40, 768 - 28, 40, 28);
    const auto count = [&](const QImage& shot, bool yellow) {
        int n = 0;
        for (int y = tray.top(); y <= tray.bottom(); ++y)
            for (int x = tray.left(); x <= tray.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.green() > 180 && c.blue() < 90 && (yellow ? c.red() > 180 : c.red() < 90);
            }
        return n;
    };
    QImage shot;
    ASSERT_TRUE(waitFor([&] { return count(shot = screenshot("idle"), false) >= 3; }, 20s)) << "no level icon";
    std::set<QRgb> colours;
    for (int y = tray.top(); y <= tray.bottom(); ++y)
        for (int x = tray.left(); x <= tray.right(); ++x)
            colours.insert(shot.pixel(x, y));
    save(shot, QRect(1024 - 120, 768 - 28, 120, 28), "wayland-bar-level", 3);

    // Memory runs low (1 MB free, 700 MB the machine can back): a recovery of 512 MB every second.
    const auto meminfo = [&](unsigned freeMb, unsigned availableMb) {
        std::ofstream(session / "proc" / "meminfo") << "MemTotal: 4194304 kB\nMemFree: " << freeMb * 1024
                                                    << " kB\nMemAvailable: " << availableMb * 1024
                                                    << " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    };
    meminfo(1, 700);
    int frames = 0, busy = 0;
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until && busy < 3) {
        const QImage frame = screenshot("frame");
        if (frame.isNull())
            continue;
        ++frames;
        if (count(frame, true) >= 3) {
            if (busy++ == 0)
                save(frame, QRect(1024 - 120, 768 - 28, 120, 28), "wayland-bar-busy", 3);
        }
    }
    meminfo(kFreeMb, kFreeMb);
    std::printf("waybar: busy icon in %d of %d frames; the idle icon in %zu colours\n", busy, frames,
                colours.size());
    EXPECT_GE(busy, 1) << "no busy icon in " << frames << " frames\n" << readFile(session / "pelmora.log");
}

}  // namespace

// A panel that comes after the tray monitor (a log-on runner that gave up waiting, a bar restarted by
// hand): the icon waits, said once on standard error, and reaches the panel when its watcher appears.
class WaylandSessionLateBar : public WaylandSession {
protected:
    WaylandSessionLateBar() { barAtStart = false; }
};

TEST_F(WaylandSessionLateBar, TheIconReachesAPanelThatComesLater)
{
    spawn(asUser({(tree.prefix() / "bin" / "pelmora").string()}), {}, session, session / "pelmora.log");
    const std::string noArea = "there is no notification area";
    ASSERT_TRUE(waitFor([&] { return readFile(session / "pelmora.log").find(noArea) != std::string::npos; }, 30s))
        << readFile(session / "pelmora.log");
    EXPECT_TRUE(itemService().empty());

    ASSERT_EQ(runAsUser({"swaymsg", "exec", barCommand()}).code, 0);
    std::string service;
    EXPECT_TRUE(waitFor([&] { return !(service = itemService()).empty(); }, 30s))
        << "the item never reached the panel\n"
        << readFile(session / "pelmora.log") << readFile(session / "waybar.log");
    const std::string log = readFile(session / "pelmora.log");
    EXPECT_EQ(log.find(noArea), log.rfind(noArea)) << log;
}
