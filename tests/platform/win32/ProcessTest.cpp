// WinExec: which program a command line names, with real files on the disk and a starter that only
// lists what it was asked to start.
#include "platform/PrefixFixture.h"

#include "FakeProcessStarter.h"
#include "win32/Process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pelmora_test::writeAll;

namespace {

class WinExecTest : public pelmora_test::FreshPrefix {
  protected:
    void SetUp() override
    {
        FreshPrefix::SetUp();
        platform::Machine m = platform::machine();
        m.processes = &processes;
        platform::installMachine(m);
    }
    // A file at `path` (folders made as needed), executable or not.
    static void plant(const fs::path& path, bool executable)
    {
        fs::create_directories(path.parent_path());
        writeAll(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), executable ? 0755 : 0644);
    }
    std::string windows(const fs::path& path) const { return prefix().toWindowsPath(path); }

    testing_machine::FakeProcessStarter processes;
};

// An install folder with a blank in its name, and something planted at the text before the blank:
// the Manager runs all the same, in its own folder, and the planted file never does.
TEST_F(WinExecTest, RunsTheLongestProgramTheLineNames)
{
    const fs::path folder = temp() / "home" / "me" / "my apps" / "bin";
    plant(folder / "Manager", true);
    const fs::path planted = temp() / "home" / "me" / "my";
    for (const bool executable : {true, false}) {
        SCOPED_TRACE(executable ? "planted executable" : "planted plain file");
        plant(planted, executable);
        processes.started.clear();
        EXPECT_GT(WinExec(windows(folder / "Manager.exe").c_str(), SW_SHOWNORMAL), 31u);
        ASSERT_EQ(processes.started.size(), 1u);
        EXPECT_EQ(processes.started[0].program, folder / "Manager");
        EXPECT_TRUE(processes.started[0].args.empty());
        EXPECT_EQ(processes.started[0].workingDir, folder);
    }
}

TEST_F(WinExecTest, SplitsArgumentsAfterTheProgram)
{
    const fs::path folder = temp() / "my apps";
    plant(folder / "tool", true);
    plant(temp() / "my", true);
    const struct {
        std::string tail;
        std::vector<std::string> args;
    } cases[] = {
        {" -x", {"-x"}},
        {" -x \"two words\" y", {"-x", "two words", "y"}},
        // Text that a shell would act on is passed on as it is.
        {" $(reboot) ;ls", {"$(reboot)", ";ls"}},
    };
    for (const auto& c : cases) {
        processes.started.clear();
        const std::string line = windows(folder / "tool.exe") + c.tail;
        // Quoted, the path is taken whole and only what follows the closing quote is arguments.
        const std::string quoted = "\"" + windows(folder / "tool.exe") + "\"" + c.tail;
        EXPECT_GT(WinExec(quoted.c_str(), SW_SHOWNORMAL), 31u) << quoted;
        ASSERT_EQ(processes.started.size(), 1u) << quoted;
        EXPECT_EQ(processes.started[0].program, folder / "tool") << quoted;
        EXPECT_EQ(processes.started[0].args, c.args) << quoted;
        processes.started.clear();
        EXPECT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u) << line;
        ASSERT_EQ(processes.started.size(), 1u) << line;
        EXPECT_EQ(processes.started[0].program, folder / "tool") << line;
        EXPECT_EQ(processes.started[0].args, c.args) << line;
    }
}

TEST_F(WinExecTest, AnUnmappablePathStartsNothing)
{
    EXPECT_EQ(WinExec("Q:\\nowhere\\Manager.exe", SW_SHOWNORMAL), 3u);
    EXPECT_EQ(WinExec("Manager.exe", SW_SHOWNORMAL), 3u);
    EXPECT_TRUE(processes.started.empty());
}

}  // namespace
