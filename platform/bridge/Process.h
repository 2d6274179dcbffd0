// Starting programs and listing the running ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::bridge {

// CreateProcessW with `commandLine` (the program quoted first) in `workingDir` (empty: ours), not
// waited for. The system's error code in `error` when it cannot be started.
bool startProcess(const std::filesystem::path& program, const std::wstring& commandLine,
                  const std::filesystem::path& workingDir, std::uint32_t& error);

// One process of a Toolhelp snapshot.
struct ProcessEntry {
    std::uint32_t id = 0;
    std::uint32_t parentId = 0;
    std::uint32_t threads = 0;
    std::int32_t basePriority = 0;
    std::string exeFile;
};
// CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS) walked with Process32First/Next.
bool processSnapshot(std::vector<ProcessEntry>& out);

}  // namespace platform::bridge
