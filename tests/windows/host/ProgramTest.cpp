// A program's first steps on Windows: its own folder as the current one, and a start failure said on
// standard error without a box that would wait for a click when the program has somewhere to say it.
#include "HostFixture.h"

#include "bridge/Module.h"
#include "host/HostMachine.h"
#include "services/ProcessStarter.h"

#include <fstream>

namespace {

TEST(WindowsProgramTest, TheProgramsFolderBecomesTheCurrentOne)
{
    windows_host_test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    platform::host::enterProgram("windows_host_tests");
    const std::filesystem::path now = std::filesystem::current_path();
    std::filesystem::current_path(before);
    EXPECT_EQ(now, platform::bridge::programFile().parent_path());
    EXPECT_EQ(platform::bridge::programFile().filename(), "windows_host_tests.exe");
}

TEST(WindowsProgramTest, AStartFailureIsSaidOnStandardErrorWithoutABox)
{
    ASSERT_TRUE(platform::bridge::hasStandardError());
    int argc = 0;
    testing::internal::CaptureStderr();
    platform::host::reportStartFailure(argc, nullptr, "Pelmora", "The folder X cannot be made");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pelmora: The folder X cannot be made\n");
}

TEST(WindowsProgramTest, AnyFileMayBeRunWindowsSaysWhetherItRuns)
{
    windows_host_test::TempDir dir;
    std::ofstream(dir.path() / "a.exe") << "x";
    EXPECT_TRUE(platform::mayRun(dir.path() / "a.exe"));
    EXPECT_FALSE(platform::mayRun(dir.path() / "missing.exe"));
    EXPECT_FALSE(platform::mayRun(dir.path()));
}

}  // namespace
