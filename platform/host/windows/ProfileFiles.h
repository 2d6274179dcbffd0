// Profile (INI) files on Windows: Windows' own GetPrivateProfileStringA and WritePrivateProfileStringA,
// so that a file the programs write is the file Windows and every other program read.
#pragma once

#include "services/ProfileFiles.h"

namespace platform::host {

class WindowsProfileFiles : public ProfileFiles {
public:
    std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                          std::string_view key) override;
    std::vector<std::string> names(const std::filesystem::path& file, std::string_view section) override;
    bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     const std::optional<std::string>& value) override;
    bool removeSection(const std::filesystem::path& file, std::string_view section) override;
};

}  // namespace platform::host
