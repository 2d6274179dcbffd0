// The real tray monitor, headless: it reads memory figures from a folder of our own, writes its relay
// trace, and recovers memory when the figures say memory is low.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Each test gets a temporary folder that the spawned programs see only through PELMORA_
// environment variables. The fixture writes the memory figures there before a program starts,
// spawns it with the filtered environment, then polls the trace file to learn what it did.
// Changing the figures while the monitor runs is how a test drives it, so the trace and the exit
// codes are the sole evidence checked.
extern char** environ;

namespace fs = std::filesystem;

namespace {

class HeadlessRun : public ::testing::Test {
protected:
    fs::path root, prefix, proc, trace, bin;
    // The monitor TearDown has to end; -1 while none has been started.
    pid_t pid = -1;

    void SetUp() override
    {
        char dir[] = "/tmp/pelmora-run-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        prefix = root / "prefix";
        proc = root / "proc";
        trace = root / "trace.log";
        fs::create_directories(proc);
        // Copied once, so the processor counters stay still throughout the run.
        fs::copy_file("/proc/stat", proc / "stat");
        const char* binDir = std::getenv("PELMORA_BIN_DIR");
        ASSERT_NE(binDir, nullptr);
        bin = binDir;
    }
    void TearDown() override
    {
        // The guard matters: kill(-1, SIGKILL) would signal every process this user may signal.
        // The wait reaps the child, so it has stopped using the folder before that is removed.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(root);
    }

    // Written in place with fixed-width figures, so a reader holding the file open never sees a torn
    // line: the monitor keeps its descriptor and reads from offset 0 each second.
    void writeMeminfo(unsigned totalMb, unsigned freeMb, unsigned availableMb)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      "MemTotal:       %10u kB\nMemFree:        %10u kB\nMemAvailable:   %10u kB\n"
                      "SwapTotal:      %10u kB\nSwapFree:       %10u kB\n",
                      totalMb * 1024, freeMb * 1024, availableMb * 1024, 0u, 0u);
        // "r+" overwrites without truncating, where "w" would leave the file empty for a moment.
        // 20 MB is written as 20480 padded to ten columns, as wide as 524288 for 512 MB.
        FILE* f = std::fopen((proc / "meminfo").c_str(), fs::exists(proc / "meminfo") ? "r+" : "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }

    std::vector<std::string> env()
    {
        std::vector<std::string> out;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // rfind(..., 0) == 0 tests for a prefix. Inherited PELMORA_ entries go so that the
            // three added below are not duplicates, and the display entries go so that the child
            // finds no screen.
            if (entry.rfind("PELMORA_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
                entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
                continue;
            out.push_back(entry);
        }
        out.push_back("PELMORA_PREFIX=" + prefix.string());
        out.push_back("PELMORA_PROC=" + proc.string());
        out.push_back("PELMORA_TRACE=" + trace.string());
        return out;
    }

    pid_t spawn(const fs::path& program, std::vector<std::string> args)
    {
        args.insert(args.begin(), program.string());
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must not change or go away before
        // posix_spawn returns; the same holds for envStrings.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        auto envStrings = env();
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child changes folder before the program is executed, so a relative program path
        // would be looked up from bin.
        posix_spawn_file_actions_addchdir_np(&actions, bin.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
        pid_t child = -1;
        const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        return child;
    }

    // Waits without a time limit; -1 means the program was ended by a signal rather than by
    // exiting.
    int runToEnd(const fs::path& program, std::vector<std::string> args)
    {
        const pid_t child = spawn(program, std::move(args));
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Empty while the trace does not exist yet, so waitForTrace can begin polling before the
    // monitor has written anything.
    std::string traceText()
    {
        std::ifstream in(trace);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool waitForTrace(const std::string& needle, std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (traceText().find(needle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

}  // namespace

TEST_F(HeadlessRun, RecoversTheTargetWhenFreeMemoryFallsBelowTheMinimum)
{
    // 1 GB machine: target 256 MB, minimum 64 MB. The processor check is off, so the recovery comes on
    // the first tick that finds memory low, without a hold.
    writeMeminfo(1024, 512, 2048);
    ASSERT_EQ(runToEnd(bin / "pelmora-reg",
                       {"add", "HKCU\\Software\\Pelmora", "/v", "Disable_CPU_detect", "/t", "REG_DWORD", "/d", "1",
                        "/f"}),
              0);
    pid = spawn(bin / "Pelmora", {});
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (512 MB)\"")) << traceText();
    EXPECT_EQ(traceText().find("VirtualAlloc("), std::string::npos);

    writeMeminfo(1024, 20, 2048);
    ASSERT_TRUE(waitForTrace("szTip=\"Pelmora (20 MB)\"")) << traceText();
    const std::string text = traceText();
    // 268435456 is 256 * 1024 * 1024, the 256 MB target. The trace was read just once, after the
    // 20 MB tip appeared, so the allocation and its release must be in it by then.
    const auto alloc = text.find("VirtualAlloc(NULL, 268435456, 0x1000, 0x204) = 0x");
    ASSERT_NE(alloc, std::string::npos) << text;
    EXPECT_NE(text.find("VirtualFree(", alloc), std::string::npos);

    // A second copy ends at once, with exit code 0, while the first runs on.
    EXPECT_EQ(runToEnd(bin / "Pelmora", {}), 0);
    // With WNOHANG, 0 means the child is still running; had it exited, its pid would come back.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
}
