// Initialisation (INI) files: sections of "key=value" lines, read and written by the profile functions
// with Windows' rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Lookup follows Windows: sections and keys are found without regard to case, blanks around names and
// values are trimmed, and of duplicate sections or keys the first one wins. A file that holds anything
// at all (binary bytes, no final newline, mixed line ends) is read without failing.
class ProfileFiles {
public:
    virtual ~ProfileFiles() = default;

    // The value of `key` in `section`, or nothing when the file, section or key is missing.
    virtual std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                                  std::string_view key) = 0;
    // The key names of `section` (or the section names when `section` is empty), in file order.
    virtual std::vector<std::string> names(const std::filesystem::path& file, std::string_view section) = 0;
    // Sets `key` in `section` to `value`, adding the section or key where missing; no value removes the
    // key. Every other line and byte of the file stays; the file is replaced atomically under a lock
    // held across processes. False when the file cannot be written (errno tells why).
    virtual bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             const std::optional<std::string>& value) = 0;
    // Removes `section` with every line in it (each section of that name, should the file hold it
    // twice). A missing file or section is no error. False when the file cannot be written.
    virtual bool removeSection(const std::filesystem::path& file, std::string_view section) = 0;
};

}  // namespace platform
