// The running processes from /proc: the numeric folders are the processes, each one's stat line its
// record. Always the real /proc (PELMORA_PROC stands in for meminfo and stat only).
#pragma once

#include "services/ProcessList.h"

#include <filesystem>

namespace platform::host {

class HostProcessList : public ProcessList {
public:
    explicit HostProcessList(std::filesystem::path procDir = "/proc") : m_dir(std::move(procDir)) {}

    bool ids(std::vector<DWORD>& out) override;
    bool describe(DWORD id, ProcessRecord& record) override;

    // A stat line ("1234 (name) S 1 ...") into the record; false when it is damaged.
    static bool parseStat(std::string_view line, ProcessRecord& record);

private:
    std::filesystem::path m_dir;
};

}  // namespace platform::host
