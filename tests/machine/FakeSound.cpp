/*
 * Decides each sound request from the file system and the device switch, and logs the outcome.
 */
#include "FakeSound.h"

namespace testing_machine {

platform::SoundResult FakeSound::playFile(const std::filesystem::path& file)
{
    // With the error code, a path that cannot be examined counts as a bad file instead of
    // throwing. A missing file stays BadFile even without a device.
    std::error_code ec;
    platform::SoundResult result = platform::SoundResult::BadFile;
    if (std::filesystem::is_regular_file(file, ec))
        result = noDevice ? platform::SoundResult::NoDevice : platform::SoundResult::Played;
    played.push_back({false, file, result});
    return result;
}

platform::SoundResult FakeSound::playDefault()
{
    const auto result = noDevice ? platform::SoundResult::NoDevice : platform::SoundResult::Played;
    played.push_back({true, {}, result});
    return result;
}

std::vector<std::string> FakeSound::names() const
{
    std::vector<std::string> out;
    for (const auto& p : played)
        out.push_back(p.isDefault ? "<default>" : p.file.filename().string());
    return out;
}

}  // namespace testing_machine
