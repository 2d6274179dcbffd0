// The winmm subset: playing a wave file.
#pragma once

#include "win32/WinTypes.h"

inline constexpr UINT SND_SYNC = 0x0000;       // return when the sound has finished
inline constexpr UINT SND_ASYNC = 0x0001;      // return at once (not supported here)
inline constexpr UINT SND_NODEFAULT = 0x0002;  // no default sound when the file cannot be played
inline constexpr UINT SND_MEMORY = 0x0004;     // the name points at a sound in memory (not supported here)
inline constexpr UINT SND_LOOP = 0x0008;       // repeat until stopped (not supported here)
inline constexpr UINT SND_NOSTOP = 0x0010;     // do not interrupt a sound that is playing

// Plays the wave file lpszSound (a Windows path, "Z:\home\me\ding.wav", or one relative to the current
// directory) and, with SND_SYNC, returns when it has finished. When the file cannot be found or is not
// a wave file, the default sound plays instead, unless SND_NODEFAULT is given. TRUE when a sound was
// played to its end; FALSE when none was (no sound server, or SND_NODEFAULT and a bad file), and for the
// unsupported flags. A NULL name stops nothing (no sound can be playing when every sound is
// synchronous) and returns TRUE.
BOOL sndPlaySoundA(LPCSTR lpszSound, UINT fuSound);
