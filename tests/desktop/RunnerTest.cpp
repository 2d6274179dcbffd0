// The log-on runner on a fresh settings prefix, with the installed tree: what it starts from the Run
// keys, how, and what it says about entries it cannot start. Small probe scripts stand in for programs
// where the path is the point; the first case starts the real tray monitor as the Manager names it.
#include "Desktop.h"
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace std::chrono_literals;

namespace {

constexpr char MachineRun[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char UserRun[] = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string windowsPath(const fs::path& path)
{
    std::string s = "Z:" + path.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.ok()) << tree.installLog().out << tree.installLog().err;
        // The store exists as after the programs' first run: provisioned, with an empty Run key.
        ASSERT_EQ(tree.reg({"query", MachineRun}).code, 0);
    }
    void TearDown() override
    {
        for (pid_t pid : probes)
            end(pid);
    }

    // A program in `folder` that writes its folder, its arguments and whether it knows it was started at
    // log-on beside itself, then stays running.
    fs::path probe(const fs::path& folder, const std::string& name = "probe")
    {
        fs::create_directories(folder);
        const fs::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n"
                               "pwd > \"$0.cwd\"\n"
                               "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                               "printf '%s\\n' \"$PELMORA_STARTED_AT_LOGON\" > \"$0.logon\"\n"
                               "echo $$ > \"$0.pid\"\n"
                               "exec sleep 300\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Waits until the probe has run; its pid.
    pid_t probeRan(const fs::path& path)
    {
        const fs::path pidFile = path.string() + ".pid";
        if (!waitFor([&] { return readFile(pidFile).find('\n') != std::string::npos; }, 20s))
            return -1;
        const pid_t pid = std::stoi(readFile(pidFile));
        probes.push_back(pid);
        return pid;
    }
    void add(const char* key, const std::string& name, const std::string& data, const char* type = "REG_SZ")
    {
        const Finished r = tree.reg({"add", key, "/v", name, "/t", type, "/d", data, "/f"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
    }
    // The runner as a log-on starts it: its own folder is not its current directory.
    Finished logOn() const { return run({(tree.installFolder() / "pelmora-run").string()}, tree.environment(), "/", 30s); }

    InstalledTree tree;
    std::vector<pid_t> probes;
};

// The entry the Manager writes ("CurrentDir" + "\Pelmora.exe") starts the real tray monitor, which
// outlives the runner and runs in its install folder.
TEST_F(Runner, StartsTheTrayMonitorAsTheManagerNamesIt)
{
    add(MachineRun, "Pelmora", windowsPath(tree.installFolder()) + "\\Pelmora.exe");
    const Finished r = run({(tree.installFolder() / "pelmora-run").string()},
                           tree.environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), "/", 30s);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<pid_t> running;
    ASSERT_TRUE(waitFor([&] { return !(running = tree.running("Pelmora")).empty(); }, 20s));
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(cwdOf(running[0]), tree.installFolder());
    EXPECT_TRUE(tree.running("pelmora-run").empty());
}

// Paths with blanks, quotes, ";" and "$()" are started as they are, never through a shell: quoted or
// not, in either Run key.
TEST_F(Runner, StartsOddPathsLiterally)
{
    // Unquoted, as Windows paths are written: blanks, quotes, ";", "$()" and backquotes in the names,
    // and a program planted at the text before the first blank.
    const fs::path odd = tree.root() / "odd \"dir\"; $(touch PWNED) `touch PWNED2`";
    const fs::path a = probe(odd / "my apps", "first");
    const fs::path decoy = probe(tree.root(), "odd");
    // Quoted, with arguments that a shell would act on.
    const fs::path spaced = tree.root() / "my $(touch PWNED) apps; x";
    const fs::path b = probe(spaced, "second");
    add(MachineRun, "First", windowsPath(a) + ".exe");
    add(UserRun, "Second", "\"" + windowsPath(b) + ".exe\" one \"two words\" $(id);");

    const Finished r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_GT(probeRan(a), 0) << r.err;
    ASSERT_GT(probeRan(b), 0) << r.err;
    EXPECT_EQ(readFile(a.string() + ".cwd"), (odd / "my apps").string() + "\n");
    EXPECT_EQ(readFile(a.string() + ".args"), "\n");
    EXPECT_EQ(readFile(b.string() + ".cwd"), spaced.string() + "\n");
    EXPECT_EQ(readFile(b.string() + ".args"), "one\ntwo words\n$(id);\n");
    // Each program knows it was started at log-on, not by its user.
    EXPECT_EQ(readFile(a.string() + ".logon"), "1\n");
    EXPECT_EQ(readFile(b.string() + ".logon"), "1\n");
    EXPECT_FALSE(fs::exists(decoy.string() + ".pid"));
    for (const fs::path& dir : {fs::path("/"), odd, spaced, tree.root()})
        EXPECT_FALSE(fs::exists(dir / "PWNED") || fs::exists(dir / "PWNED2")) << dir;
    // Started in a session of their own, the programs do not end with the runner's.
    EXPECT_EQ(getsid(probes[0]), probes[0]);
}

// Entries that cannot be started are named on standard error, one line each; the others still start
// and the runner ends with 0.
TEST_F(Runner, NamesEntriesItCannotStart)
{
    const fs::path good = probe(tree.root() / "good");
    add(MachineRun, "Missing", windowsPath(tree.root() / "nowhere" / "Missing.exe"));
    add(MachineRun, "Number", "1", "REG_DWORD");
    add(MachineRun, "Foreign", "Q:\\nothing\\here.exe");
    add(UserRun, "Good", windowsPath(good) + ".exe");

    const Finished r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_GT(probeRan(good), 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    for (const char* name : {"\"Missing\"", "\"Number\"", "\"Foreign\""})
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not a command line"), std::string::npos) << r.err;
}

TEST_F(Runner, EmptyOrMissingKeysAndADamagedStoreStartNothing)
{
    // An empty key (as provisioned), then no Run key at all.
    Finished r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("no entries"), std::string::npos) << r.err;
    ASSERT_EQ(tree.reg({"delete", MachineRun, "/f"}).code, 0);
    r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // A store that is not a database: said once, and left exactly as it was.
    const fs::path store = tree.settings() / "registry.db";
    for (const char* extra : {"-wal", "-shm"})
        fs::remove(store.string() + extra);
    std::ofstream(store, std::ios::trunc) << "not a database";
    r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readFile(store), "not a database");

    // No store at all (a user who never ran the programs): nothing is made for it.
    fs::remove(store);
    r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(store));
}

// A prefix, or a store, that another user owns could name anything to be started in this session: the
// runner refuses it with the programs' reason and starts nothing.
TEST_F(Runner, RefusesAPrefixOrStoreOfAnotherUser)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "giving the prefix to another user needs root and the user nobody";
    const fs::path good = probe(tree.root() / "good");
    add(MachineRun, "Good", windowsPath(good) + ".exe");
    const fs::path store = tree.settings() / "registry.db";
    // The journal files are read as the store: one that another user owns is refused as the store is.
    for (const char* extra : {"-wal", "-shm"})
        if (!fs::exists(store.string() + extra))
            std::ofstream(store.string() + extra);
    const struct {
        std::string what;
        fs::path path;
    } cases[] = {
        {"The folder", tree.settings()},
        {"The settings store", store},
        {"The settings store", store.string() + "-wal"},
        {"The settings store", store.string() + "-shm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat own {};
        ASSERT_EQ(::stat(c.path.c_str(), &own), 0);
        ASSERT_EQ(::chown(c.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        const Finished r = logOn();
        ASSERT_EQ(::chown(c.path.c_str(), own.st_uid, own.st_gid), 0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "pelmora-run: " + c.what + " " + c.path.string() + " belongs to another user (uid " +
                             std::to_string(nobody->pw_uid) +
                             "); the programs keep their settings only in a folder of your own (set "
                             "PELMORA_PREFIX to one); nothing started\n");
    }
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(good.string() + ".pid")) << "a refused store's entry was started";
    // The same prefix, its own user's again, starts the entry: what was refused was the owner.
    EXPECT_EQ(logOn().code, 0);
    EXPECT_GT(probeRan(good), 0);
}

// A prefix that lies in a folder other users can write could be swapped for theirs while the runner
// waits: refused whole, as a prefix of another user is. The same prefix in a folder of its own starts
// its entries.
TEST_F(Runner, RefusesAPrefixInAFolderOthersCanWrite)
{
    const fs::path good = probe(tree.root() / "good");
    add(MachineRun, "Good", windowsPath(good) + ".exe");
    ASSERT_EQ(::chmod(tree.root().c_str(), 0777), 0);
    Finished r = logOn();
    ASSERT_EQ(::chmod(tree.root().c_str(), 0700), 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "pelmora-run: The prefix " + tree.settings().string() +
                         " is open to other users: the folder " + tree.root().string() +
                         " can be written by other users; the programs keep their settings only in a folder of "
                         "your own (set PELMORA_PREFIX to one); nothing started\n");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(good.string() + ".pid")) << "an entry of a prefix open to others was started";
    r = logOn();
    EXPECT_EQ(r.err, "");
    EXPECT_GT(probeRan(good), 0);
}

// A program is started only when nobody but the user and root could have placed it: its file and
// every folder above it theirs, and writable by no one else. Each entry that is not is named, with
// the reason, and skipped; the others start.
TEST_F(Runner, SkipsProgramsAnotherUserCouldHavePlaced)
{
    const passwd* nobody = ::getpwnam("nobody");
    const bool asRoot = ::geteuid() == 0 && nobody;
    const fs::path good = probe(tree.root() / "good");
    const fs::path sticky = probe(tree.root() / "sticky");  // a sticky folder for all, the program the user's
    ASSERT_EQ(::chmod(sticky.parent_path().c_str(), 01777), 0);
    const fs::path open = probe(tree.root() / "open" / "bin");  // a folder above it anyone can write
    ASSERT_EQ(::chmod((tree.root() / "open").c_str(), 0777), 0);
    const fs::path writable = probe(tree.root() / "writable");  // the file itself anyone can write
    ASSERT_EQ(::chmod(writable.c_str(), 0777), 0);
    add(MachineRun, "Good", windowsPath(good) + ".exe");
    add(MachineRun, "Sticky", windowsPath(sticky) + ".exe");
    add(MachineRun, "Open", windowsPath(open) + ".exe");
    add(UserRun, "Writable", windowsPath(writable) + ".exe");
    std::vector<std::string> refusals = {
        "pelmora-run: HKEY_LOCAL_MACHINE\\" + std::string(MachineRun).substr(5) +
            " \"Open\": " + windowsPath(open) + ".exe: the folder " + (tree.root() / "open").string() +
            " can be written by other users: another user could have placed it; not started",
        "pelmora-run: HKEY_CURRENT_USER\\" + std::string(UserRun).substr(5) +
            " \"Writable\": " + windowsPath(writable) + ".exe: the file " + writable.string() +
            " can be written by other users: another user could have placed it; not started",
    };
    fs::path foreign;
    if (asRoot) {
        foreign = probe(tree.root() / "foreign");  // the program's folder is another user's
        ASSERT_EQ(::chown(foreign.parent_path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        add(UserRun, "Foreign", windowsPath(foreign) + ".exe");
        refusals.push_back("pelmora-run: HKEY_CURRENT_USER\\" + std::string(UserRun).substr(5) +
                           " \"Foreign\": " + windowsPath(foreign) + ".exe: " + foreign.parent_path().string() +
                           " belongs to another user (uid " + std::to_string(nobody->pw_uid) +
                           "): another user could have placed it; not started");
    }

    const Finished r = logOn();
    EXPECT_EQ(r.code, 0);
    EXPECT_GT(probeRan(good), 0) << r.err;
    EXPECT_GT(probeRan(sticky), 0) << r.err;
    for (const std::string& line : refusals)
        EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n---\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(refusals.size())) << r.err;
    std::this_thread::sleep_for(1s);
    for (const fs::path& skipped : {open, writable, foreign})
        EXPECT_FALSE(!skipped.empty() && fs::exists(skipped.string() + ".pid")) << skipped;
    ::chmod(sticky.parent_path().c_str(), 0755);
    ::chmod((tree.root() / "open").c_str(), 0755);
}

// In a session with a display, the entries wait for the notification area, as they start after the
// taskbar: the tray monitor would find no place for its icon before it.
TEST_F(Runner, WaitsForTheNotificationArea)
{
    if (!testing_machine::Desktop::toolsInstalled())
        GTEST_SKIP() << "Xvfb or trayer is not installed";
    const fs::path program = probe(tree.root() / "tray-waiter");
    add(MachineRun, "Waiter", windowsPath(program) + ".exe");
    testing_machine::Desktop desktop;
    const fs::path trace = tree.root() / "runner.trace";
    const pid_t runner = desktop.start(tree.installFolder() / "pelmora-run", {}, "/",
                                       tree.environment({{"PELMORA_TRACE", trace.string()}}),
                                       tree.root() / "runner.log");
    // The runner has read both keys (the user's is the last it opens) and waits: for a while nothing is
    // started (a bounded wait, as any check that something does not happen).
    ASSERT_TRUE(waitFor([&] { return readFile(trace).find("RegOpenKeyExA(0x80000001") != std::string::npos; }, 20s))
        << readFile(trace);
    EXPECT_FALSE(waitFor([&] { return readFile(trace).find("WinExec(") != std::string::npos; }, 1s));
    EXPECT_TRUE(desktop.running(runner));
    EXPECT_FALSE(fs::exists(program.string() + ".pid"));

    desktop.startTrayHost();
    EXPECT_EQ(desktop.wait(runner, 20s), 0) << readFile(tree.root() / "runner.log");
    EXPECT_GT(probeRan(program), 0);
    EXPECT_EQ(readFile(tree.root() / "runner.log"), "");
}

// A StatusNotifierItem watcher is not yet a panel: the runner waits until a panel has registered with
// it as the host that shows the items, as the tray monitor needs one. The watcher of our own on a
// private bus (dbus-run-session), with no host at first.
TEST_F(Runner, WaitsForAPanelToRegisterWithTheWatcher)
{
    if (!testing_machine::Desktop::toolsInstalled() || run({"sh", "-c", "command -v dbus-run-session"}).code != 0)
        GTEST_SKIP() << "Xvfb or dbus-run-session is not installed";
    const fs::path program = probe(tree.root() / "panel-waiter");
    add(MachineRun, "Waiter", windowsPath(program) + ".exe");
    testing_machine::Desktop desktop;
    const fs::path state = tree.root() / "watcher";
    const pid_t session = desktop.start(
        "/usr/bin/dbus-run-session",
        {"--", (fs::path(std::getenv("PELMORA_BUILD_DIR")) / "tests" / "sni-watcher").string(), "--hostless",
         state.string()},
        "/", {}, tree.root() / "watcher.log");
    ASSERT_TRUE(waitFor([&] { return fs::exists(state.string() + ".address"); }, 20s))
        << readFile(tree.root() / "watcher.log");
    std::string address;
    pid_t watcher = -1;
    std::istringstream(readFile(state.string() + ".address")) >> address >> watcher;

    const fs::path trace = tree.root() / "runner.trace";
    const pid_t runner = desktop.start(
        tree.installFolder() / "pelmora-run", {}, "/",
        tree.environment({{"PELMORA_TRACE", trace.string()}, {"DBUS_SESSION_BUS_ADDRESS", address}}),
        tree.root() / "runner.log");
    ASSERT_TRUE(waitFor([&] { return readFile(trace).find("RegOpenKeyExA(0x80000001") != std::string::npos; }, 20s))
        << readFile(trace);
    EXPECT_FALSE(waitFor([&] { return readFile(trace).find("WinExec(") != std::string::npos; }, 1s));
    EXPECT_TRUE(desktop.running(runner));

    // A panel registers as the host.
    EXPECT_EQ(run({"dbus-send", "--bus=" + address, "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                   "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost",
                   "string:org.kde.StatusNotifierHost-1"})
                  .code,
              0);
    EXPECT_EQ(desktop.wait(runner, 20s), 0) << readFile(tree.root() / "runner.log");
    EXPECT_GT(probeRan(program), 0);
    EXPECT_EQ(readFile(tree.root() / "runner.log"), "");
    kill(watcher, SIGTERM);
    desktop.wait(session, 10s);
}

}  // namespace
