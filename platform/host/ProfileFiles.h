// INI files on the host's file system, read and written with Windows' lookup rules.
#pragma once

#include "services/ProfileFiles.h"

namespace platform::host {

// A read parses the file afresh each time (files are small and other processes change them); a write
// edits the bytes of the one line concerned, so comments, blank lines, odd bytes and line ends
// elsewhere stay as they were. A write holds an exclusive flock on a lock file beside the INI file
// (".<name>.lock", the name in lower case) across its read, edit and replace, and replaces the file
// by renaming a synced temporary file over it, so readers never see half a file; the temporary files
// of writers that were killed meanwhile are removed by the next write. Writes refuse
// (EINVAL) section or key names and values holding a line break, and keys that a read would take for
// a section, a comment or another key ("[x", ";x", "a=b"): such text would plant lines of its own in
// the file.
class HostProfileFiles : public ProfileFiles {
public:
    std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                          std::string_view key) override;
    std::vector<std::string> names(const std::filesystem::path& file, std::string_view section) override;
    bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     const std::optional<std::string>& value) override;
    bool removeSection(const std::filesystem::path& file, std::string_view section) override;
};

// The same rules on a file's bytes held in memory: what the reads above find in `text`, and the edit
// the writes make to it (true when a byte changed). `writable` is false for what a write refuses.
namespace ini_text {
std::optional<std::string> readString(std::string_view text, std::string_view section, std::string_view key);
std::vector<std::string> names(std::string_view text, std::string_view section);
bool writable(std::string_view section, std::string_view key, const std::optional<std::string>& value);
bool write(std::string& text, std::string_view section, std::string_view key,
           const std::optional<std::string>& value);
bool removeSection(std::string& text, std::string_view section);
}  // namespace ini_text

}  // namespace platform::host
