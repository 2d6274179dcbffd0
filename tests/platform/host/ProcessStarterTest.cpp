// The host's process start: a program runs without a shell, in its folder; its end is reaped, and the
// ends of the process's other children stay theirs to wait for.
#include "host/ProcessStarter.h"

#include "Desktop.h"
#include "platform/PrefixFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_machine::Desktop;

// The one-letter state of a process ('Z' for a zombie), or 0 once it is gone.
char stateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

TEST(HostProcessStarter, ReapsWhatItStartsAndNothingElse)
{
    pelmora_test::TempDir folder;
    platform::host::HostProcessStarter starter;
    ASSERT_TRUE(starter.start("/bin/sh", {"-c", "echo $$ > started"}, folder.path()));
    pid_t started = 0;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            std::ifstream in(folder.path() / "started");
            return static_cast<bool>(in >> started);
        },
        10s))
        << "the program did not run in its folder";
    // Its end is taken up: no zombie is left in the process table.
    EXPECT_TRUE(Desktop::waitFor([&] { return stateOf(started) == 0; }, 10s)) << "state " << stateOf(started);

    // A child of the process's own, after a program was started: its status is still there for it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(7);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    EXPECT_FALSE(starter.start(folder.path() / "missing", {}, {}));
}

}  // namespace
