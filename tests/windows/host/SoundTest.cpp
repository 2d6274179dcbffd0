// Sounds on Windows: a file is looked at before Windows' player is asked, so a missing or damaged one
// is told apart from a machine without sound.
#include "HostFixture.h"

#include "host/Sound.h"

#include <fstream>

namespace {

TEST(WindowsSoundTest, AFileThatIsNoWaveIsRefusedBeforeAnythingPlays)
{
    windows_host_test::TempDir dir;
    platform::host::HostSound sound;
    EXPECT_EQ(sound.playFile(dir.path() / "missing.wav"), platform::SoundResult::BadFile);
    std::ofstream(dir.path() / "text.wav") << "RIFF....TEXT but no wave";
    EXPECT_EQ(sound.playFile(dir.path() / "text.wav"), platform::SoundResult::BadFile);
    std::ofstream(dir.path() / "short.wav") << "RIFF";
    EXPECT_EQ(sound.playFile(dir.path() / "short.wav"), platform::SoundResult::BadFile);
}

}  // namespace
