// Windows' wave sound player.
#pragma once

#include <string>

namespace platform::bridge {

// sndPlaySoundA(file, SND_SYNC | SND_NODEFAULT): true when it played.
bool playWaveFile(const std::string& file);
// The system's default sound (sndPlaySoundA with a name that names no sound), to its end.
bool playDefaultSound();

}  // namespace platform::bridge
