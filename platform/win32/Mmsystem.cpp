// sndPlaySoundA, forwarded to the machine's sound service.
#include "win32/Mmsystem.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/Sound.h"
#include "win32/Trace.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace trace = platform::trace;

// "Z:\home\me\ding.wav" through the prefix; a relative name from the current directory, where
// Windows looks first.
std::optional<std::filesystem::path> hostPath(const char* name)
{
    if (!*name)
        return std::nullopt;
    if (auto mapped = platform::currentPrefix().toHostPath(name))
        return mapped;
    std::string relative = name;
    if (relative.size() >= 2 && relative[1] == ':')
        return std::nullopt;  // a drive the machine does not have
    if (relative.front() == '\\' || relative.front() == '/')
        return std::nullopt;  // rooted on the current drive: not a place the host has either
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    if (ec)
        return std::nullopt;
    return here / relative;
}

BOOL play(LPCSTR lpszSound, UINT fuSound)
{
    if (fuSound & (SND_ASYNC | SND_MEMORY | SND_LOOP))
        return FALSE;
    if (!lpszSound)
        return TRUE;
    auto* sound = platform::machine().sound;
    if (!sound)
        return FALSE;
    platform::SoundResult result = platform::SoundResult::BadFile;
    if (auto path = hostPath(lpszSound))
        result = sound->playFile(*path);
    if (result == platform::SoundResult::BadFile && !(fuSound & SND_NODEFAULT))
        result = sound->playDefault();
    return result == platform::SoundResult::Played ? TRUE : FALSE;
}

}  // namespace

BOOL sndPlaySoundA(LPCSTR lpszSound, UINT fuSound)
{
    const BOOL result = play(lpszSound, fuSound);
    if (trace::enabled())
        trace::line("sndPlaySoundA(" + trace::str(lpszSound) + ", " + trace::hex(fuSound) + ") = " +
                    trace::dec(result));
    return result;
}
