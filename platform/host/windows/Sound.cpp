// Sounds on Windows: the system's own player, sndPlaySoundA, to the sound's end.
#include "host/Sound.h"

#include "bridge/Sound.h"

#include <fstream>

namespace platform::host {

namespace {

// A RIFF file of wave form: the check made before anything is played, as on Linux.
bool isWaveFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head))
        return false;
    return std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "WAVE";
}

}  // namespace

SoundResult HostSound::playFile(const std::filesystem::path& file)
{
    if (!isWaveFile(file))
        return SoundResult::BadFile;
    return bridge::playWaveFile(file.string()) ? SoundResult::Played : SoundResult::NoDevice;
}

SoundResult HostSound::playDefault()
{
    return bridge::playDefaultSound() ? SoundResult::Played : SoundResult::NoDevice;
}

}  // namespace platform::host
