// Sounds on Linux: wave files decoded with libsndfile and played through the desktop's sound server
// (PulseAudio, or PipeWire's PulseAudio service) with libpulse.
#pragma once

#include "services/Sound.h"

#include <cstdint>
#include <vector>

namespace platform::host {

// Each sound opens its own connection to the server, plays to the end and closes it: sounds are rare
// (one per recovery) and nothing is held between them. A server is never started on demand; where none
// runs the connection fails at once. An overall deadline (the sound's length plus a margin) bounds the
// wait when a server stalls.
class HostSound : public Sound {
public:
    SoundResult playFile(const std::filesystem::path& file) override;
    SoundResult playDefault() override;

    // The default sound: a short soft tone, 16-bit mono samples at defaultToneRate.
    static constexpr int defaultToneRate = 22050;
    static std::vector<std::int16_t> defaultTone();
};

}  // namespace platform::host
