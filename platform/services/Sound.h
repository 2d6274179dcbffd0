// Playing wave sounds to their end: the recovery's confirmation sound.
#pragma once

#include <filesystem>

namespace platform {

enum class SoundResult {
    Played,    // played to its end
    BadFile,   // the file is missing, unreadable or not a wave file; nothing was played
    NoDevice,  // nothing could be played: no sound server, or it failed or stalled while playing
};

class Sound {
public:
    virtual ~Sound() = default;
    // Plays the wave file at host path `file` and returns when it has finished. The file is checked
    // before any sound output is opened, so BadFile also comes where there is no sound server.
    virtual SoundResult playFile(const std::filesystem::path& file) = 0;
    // Plays the machine's default sound (a short tone) and returns when it has finished: Played or
    // NoDevice.
    virtual SoundResult playDefault() = 0;
};

}  // namespace platform
