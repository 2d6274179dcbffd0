// A sound double: records what would have been played, plays nothing. A file "plays" when it exists
// on disk (as the host would find it), otherwise it is a bad file; `noDevice` makes every sound fail
// as on a machine without a sound server.
#pragma once

#include "services/Sound.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_machine {

class FakeSound : public platform::Sound {
public:
    struct Played {
        bool isDefault;               // the default sound
        std::filesystem::path file;   // the host path asked for (empty for the default sound)
        platform::SoundResult result;
    };
    std::vector<Played> played;  // every request, in order, including the failed ones
    bool noDevice = false;

    platform::SoundResult playFile(const std::filesystem::path& file) override;
    platform::SoundResult playDefault() override;

    // The requests in a short form for comparisons: the file name or "<default>".
    std::vector<std::string> names() const;
};

}  // namespace testing_machine
