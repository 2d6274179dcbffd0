// The Manager's autostart box, end to end on an installed tree: the Manager writes the Run entry, the
// session runs the XDG autostart entry's command as it would at log-on, and the tray monitor is
// running afterwards; with the box off, the same log-on starts nothing.
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace std::chrono_literals;

namespace {

constexpr char MachineRun[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Exec line of a desktop entry split into arguments as the desktop entry rules quote them.
std::vector<std::string> execArguments(const fs::path& entry)
{
    std::istringstream in(readFile(entry));
    std::string line;
    while (std::getline(in, line) && line.rfind("Exec=", 0) != 0) {
    }
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    const std::string exec = line.substr(5);
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

class Autostart : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.installLog().out << tree.installLog().err; }

    // A session without a display: the programs run headless, as they do on any desktop.
    std::map<std::string, std::string> session() const
    {
        return tree.environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    }
    std::string runEntry() const { return tree.reg({"query", MachineRun, "/v", "Pelmora"}).out; }

    // Opens the Manager through its launcher, lets it bring the Run entry in line with "AutoStart"
    // (it does so whenever it opens), and closes it.
    void openManager(bool expectEntry)
    {
        const pid_t manager = spawn({(tree.prefix() / "bin" / "pelmora-manager").string()}, session(), tree.root(),
                                    tree.root() / "manager.log");
        // The Manager records its folder first; the entry follows from its settings load.
        ASSERT_TRUE(waitFor(
            [&] {
                const bool has = runEntry().find("REG_SZ") != std::string::npos;
                return has == expectEntry &&
                       tree.reg({"query", "HKCU\\Software\\Pelmora", "/v", "CurrentDir"}).code == 0 &&
                       !tree.running("Manager").empty();
            },
            30s))
            << runEntry() << readFile(tree.root() / "manager.log");
        end(manager);
    }
    // Runs the autostart entry's command as a session starts it at log-on.
    Finished logOn() const
    {
        const auto exec = execArguments(tree.prefix() / "etc" / "xdg" / "autostart" / "pelmora-run.desktop");
        return run(exec, session(), "/", 30s);
    }

    InstalledTree tree;
};

TEST_F(Autostart, TheBoxStartsTheTrayMonitorAtLogOn)
{
    // A first Manager on a fresh machine turns autostart on and names the tray monitor in its folder.
    openManager(true);
    std::string expected = "Z:" + (tree.installFolder() / "Pelmora.exe").string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_NE(runEntry().find(expected), std::string::npos) << runEntry();

    const Finished started = logOn();
    EXPECT_EQ(started.code, 0) << started.err;
    std::vector<pid_t> pelmora;
    ASSERT_TRUE(waitFor([&] { return !(pelmora = tree.running("Pelmora")).empty(); }, 20s)) << started.err;
    EXPECT_EQ(cwdOf(pelmora[0]), tree.installFolder());
    for (pid_t pid : pelmora)
        end(pid);

    // With the box off, the Manager deletes the entry and the same log-on starts nothing.
    ASSERT_EQ(tree.reg({"add", "HKCU\\Software\\Pelmora", "/v", "AutoStart", "/t", "REG_DWORD", "/d", "0", "/f"}).code,
              0);
    openManager(false);
    const Finished nothing = logOn();
    EXPECT_EQ(nothing.code, 0);
    EXPECT_NE(nothing.err.find("no entries"), std::string::npos) << nothing.err;
    // The runner starts what it starts before it ends, so there is nothing to wait for.
    EXPECT_TRUE(tree.running("Pelmora").empty());
}

}  // namespace
