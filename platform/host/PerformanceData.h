// HKEY_PERFORMANCE_DATA on Linux: the "Processor" object (title index 238) built from the kernel's
// `stat` on each query, in the byte layout of the platform's performance data (32-bit records,
// little-endian).
#pragma once

#include "host/ProcFile.h"
#include "services/Registry.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform::host {

// The block holds one object with one counter, "% Processor Time" (title index 6, an inverse 100 ns
// timer: the value is the accumulated idle time in 100 ns units). Its first instance is the whole
// machine, "_Total", then come the processors "0", "1", ... The programs ask for processor 0 only, as
// on the one-processor machines they were written for, so the first instance carries the whole
// machine's idle time divided by the number of processors: it then advances at most at wall-clock
// rate, and the load worked out from it (1 - idle / elapsed) stays between 0 and 1 for the machine as
// a whole. Idle time is idle plus iowait.
class HostPerformanceData : public DynamicRegistryRoot {
public:
    // Reads `stat` from `procDir` ($PELMORA_PROC or /proc); the file is kept open and read again from
    // its start for each block (see ProcFile). A file that cannot be read or holds no processor lines
    // is reported on standard error once.
    explicit HostPerformanceData(std::filesystem::path procDir);

    // The root itself (empty path) is the only key.
    LONG openKey(std::string_view path) override;
    // Value "238" (or "Global"): the block, type REG_BINARY. Any other list of object indices gives a
    // block without objects. ERROR_MORE_DATA with the needed size in *cbData when `data` is too small;
    // with `data` null only the size. ERROR_CANTREAD when `stat` cannot be read or parsed.
    LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                    DWORD* cbData) override;

private:
    bool readStat();

    ProcFile m_file;
    std::vector<char> m_text;  // room for the processor lines of `stat`; grows when they do not fit
    std::size_t m_textLength = 0;
    std::mutex m_lock;
};

}  // namespace platform::host
