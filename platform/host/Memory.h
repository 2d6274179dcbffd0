// Memory figures from the kernel's meminfo.
#pragma once

#include "host/ProcFile.h"
#include "services/System.h"

#include <filesystem>

namespace platform::host {

// Reads `meminfo` from a proc folder: MemTotal, MemFree, MemAvailable, SwapTotal and SwapFree. The
// file stays open and is read again from its start on each query (the tray monitor asks every
// second), so a query costs one pread and a short scan. In a PELMORA_PROC folder a meminfo renamed
// over the old one is read from the next query on (see ProcFile). A file that cannot be read or holds
// no figures is reported on standard error once.
class HostMemoryInfo : public MemoryInfo {
public:
    explicit HostMemoryInfo(std::filesystem::path procDir);

    // $PELMORA_PROC when set (a folder holding meminfo and stat, for tests and demonstrations), else
    // /proc.
    static std::filesystem::path procDir();

    // False when meminfo cannot be read or has no readable "MemTotal:" line. Other lines that are
    // missing give 0, except MemAvailable (missing before Linux 3.14), which then falls back to MemFree
    // so that a commit is never judged against nothing.
    bool query(MemoryFigures& figures) override;

    // The parse alone, for the figures of a meminfo text.
    static bool parse(const char* text, std::size_t size, MemoryFigures& figures);

private:
    ProcFile m_file;
};

}  // namespace platform::host
