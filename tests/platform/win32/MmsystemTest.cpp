// sndPlaySoundA: Windows paths through the prefix, the default sound for a file that cannot be
// played, and what it returns.
#include "win32/Mmsystem.h"

#include "machine/FakeSound.h"
#include "machine/TestMachine.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_machine::FakeSound;

// Puts a recording double in place of the sound service and lays out two files: one in a plain
// host directory, reached through Z:, and one in the prefix's Windows directory, reached through
// C:.
class SndPlaySoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tm.machine().sound = &sound;
        hostDir = tm.prefix().root() / "music";
        std::filesystem::create_directories(hostDir);
        std::ofstream(hostDir / "ding.wav") << "RIFF";  // the double only looks for the file
        // Lower case on disk, so the table's upper-case name is found only if case is ignored.
        std::ofstream(tm.prefix().windowsDir() / "chimes.wav") << "RIFF";
    }
    // The Windows form of a host path: Z: is the host's root.
    std::string onZ(const std::string& name) const
    {
        // A host path /a/music/ding.wav becomes Z:\a\music\ding.wav.
        std::string path = "Z:" + (hostDir / name).string();
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    testing_machine::TestMachine tm;
    FakeSound sound;
    std::filesystem::path hostDir;
};

TEST_F(SndPlaySoundTest, PlaysTheFileOrTheDefaultSound)
{
    struct Case {
        std::string name;
        UINT flags;
        bool noDevice;
        BOOL result;
        // Every attempt in order, failed ones included, by file name only.
        std::vector<std::string> played;
    };
    // A missing file is tried first and the default sound follows, unless SND_NODEFAULT forbids
    // it. A path that maps to no host file goes straight to the default. Without a device, a file
    // that exists ends the call, but a missing one still leads to an attempt at the default, which
    // fails too. Asynchronous and looping requests return FALSE before anything is tried.
    const std::vector<Case> table = {
        {onZ("ding.wav"), SND_SYNC, false, TRUE, {"ding.wav"}},
        {"C:\\WINDOWS\\CHIMES.WAV", SND_SYNC, false, TRUE, {"chimes.wav"}},  // Windows names ignore case
        {onZ("missing.wav"), SND_SYNC, false, TRUE, {"missing.wav", "<default>"}},
        {onZ("missing.wav"), SND_NODEFAULT, false, FALSE, {"missing.wav"}},
        {"", SND_SYNC, false, TRUE, {"<default>"}},
        {"D:\\sounds\\ding.wav", SND_SYNC, false, TRUE, {"<default>"}},  // a drive the machine lacks
        {onZ("ding.wav"), SND_SYNC, true, FALSE, {"ding.wav"}},  // no server: no default attempt either
        {onZ("missing.wav"), SND_SYNC, true, FALSE, {"missing.wav", "<default>"}},
        {onZ("ding.wav"), SND_ASYNC, false, FALSE, {}},
        {onZ("ding.wav"), SND_LOOP, false, FALSE, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name + " flags " + std::to_string(c.flags));
        // The double keeps adding to its list, so each row starts by clearing it.
        sound.played.clear();
        sound.noDevice = c.noDevice;
        EXPECT_EQ(sndPlaySoundA(c.name.c_str(), c.flags), c.result);
        EXPECT_EQ(sound.names(), c.played);
    }
}

TEST_F(SndPlaySoundTest, HostPathReachesTheService)
{
    ASSERT_EQ(sndPlaySoundA(onZ("ding.wav").c_str(), SND_SYNC), TRUE);
    ASSERT_EQ(sound.played.size(), 1u);
    // The table compares names only; this checks the full host path that the service receives.
    EXPECT_EQ(sound.played[0].file, hostDir / "ding.wav");
}

TEST_F(SndPlaySoundTest, RelativeNameIsFoundInTheCurrentDirectory)
{
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(hostDir);
    // The result is kept and the directory restored before any check, so the process is back where
    // it was whatever the outcome.
    const BOOL result = sndPlaySoundA("ding.wav", SND_SYNC);
    std::filesystem::current_path(old);
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(sound.names(), std::vector<std::string>{"ding.wav"});
}

TEST_F(SndPlaySoundTest, NullNameAndNoService)
{
    // A null name succeeds and plays nothing, whereas an empty name plays the default sound.
    EXPECT_EQ(sndPlaySoundA(nullptr, SND_SYNC), TRUE);
    EXPECT_TRUE(sound.played.empty());
    tm.machine().sound = nullptr;
    EXPECT_EQ(sndPlaySoundA(onZ("ding.wav").c_str(), SND_SYNC), FALSE);
}

TEST_F(SndPlaySoundTest, TraceLine)
{
    const std::string trace = (tm.prefix().root() / "trace.log").string();
    setenv("PELMORA_TRACE", trace.c_str(), 1);
    // The variable takes effect only when configure() runs, so it is set before the first call.
    // The second call, after unsetenv, turns tracing off again for later tests.
    platform::trace::configure();
    sndPlaySoundA("C:\\WINDOWS\\chimes.wav", SND_SYNC);
    unsetenv("PELMORA_TRACE");
    platform::trace::configure();
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    // The trace doubles each backslash inside the quoted name, hence four in this literal. Flags
    // are written in hex and the result as a number.
    EXPECT_EQ(line, "sndPlaySoundA(\"C:\\\\WINDOWS\\\\chimes.wav\", 0x0) = 1");
}

}  // namespace
