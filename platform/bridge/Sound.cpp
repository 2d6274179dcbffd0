/*
 * Plays sounds through sndPlaySoundA; SND_SYNC holds the calling thread until the sound has ended.
 */
#include <windows.h>

#include "bridge/Sound.h"

namespace platform::bridge {

bool playWaveFile(const std::string& file) { return sndPlaySoundA(file.c_str(), SND_SYNC | SND_NODEFAULT) != 0; }

bool playDefaultSound() { return sndPlaySoundA("SystemDefault", SND_SYNC | SND_ALIAS) != 0; }

}  // namespace platform::bridge
