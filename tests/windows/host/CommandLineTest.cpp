// --help and --version on Windows: the program named as on Linux, whatever folder and extension its
// file has.
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case runs takeNoArguments with one option while stdout is captured, then expects a return
// of 0 and the exact text. The name comes from argv[0]; "Fallback" appears when that is empty.
TEST(WindowsCommandLineTest, NamesTheProgramWithoutFolderOrExtension)
{
    struct Case {
        const char* argv0;
        const char* output;
    };
    // Either kind of slash ends the folder part and the extension goes whatever its case, but the
    // name keeps its own spelling: PELMORA.EXE gives PELMORA.
    const Case cases[] = {
        {"Z:\\work\\build-windows\\bin\\Pelmora.exe", "Pelmora (Pelmora) " PELMORA_TEST_VERSION "\n"},
        {"C:/Program Files/Pelmora/PELMORA.EXE", "PELMORA (Pelmora) " PELMORA_TEST_VERSION "\n"},
        {"Pelmora", "Pelmora (Pelmora) " PELMORA_TEST_VERSION "\n"},
        {"", "Fallback (Pelmora) " PELMORA_TEST_VERSION "\n"},
    };
    for (const Case& c : cases) {
        // argv holds pointers to writable characters, so the literals are copied into strings that
        // outlive the call.
        std::string argv0 = c.argv0, option = "--version";
        char* argv[] = {argv0.data(), option.data()};
        testing::internal::CaptureStdout();
        EXPECT_EQ(platform::host::takeNoArguments(2, argv, "Fallback", "Watches memory."), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
    std::string argv0 = "C:\\Pelmora\\Pelmora.exe", option = "--help";
    char* argv[] = {argv0.data(), option.data()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(platform::host::takeNoArguments(2, argv, "Fallback", "Watches memory."), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Usage: Pelmora [--help | --version]\nWatches memory.\n\n") + platform::host::PrefixHelp);
}

}  // namespace
