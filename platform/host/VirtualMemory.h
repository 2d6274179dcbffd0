// Committed blocks on Linux: anonymous mappings, admitted only when the machine can back them.
#pragma once

#include "services/System.h"
#include "services/VirtualMemory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform::host {

// Linux overcommits: a mapping of any size succeeds, and writing more of it than memory and swap can
// hold wakes the OOM killer, which kills the user's programs. So a commit is admitted only when
// MemAvailable plus free swap, less a safety reserve, covers it; otherwise it is refused, as Windows
// refuses a commit beyond its commit limit. The mapping asks for transparent huge pages, so writing it
// whole runs near memory speed.
//
// During a recovery this process's OOM score adjustment is raised to 1000, the most, and put back
// afterwards: should the kernel have to kill after all, it ends the recovery, never the user's work.
class HostVirtualMemory : public VirtualMemory {
public:
    // The figures come from `memory`, or, when it is null, from the installed machine's memory service
    // at the time of each commit.
    explicit HostVirtualMemory(MemoryInfo* memory = nullptr);
    // The same, with the OOM score adjustment kept in another file than /proc/self/oom_score_adj.
    HostVirtualMemory(MemoryInfo* memory, std::filesystem::path oomScoreFile);
    ~HostVirtualMemory() override;  // unmaps any block still held
    HostVirtualMemory(const HostVirtualMemory&) = delete;
    HostVirtualMemory& operator=(const HostVirtualMemory&) = delete;

    void* commit(std::uint64_t size) override;
    std::uint64_t largestCommit() override;
    bool release(void* block) override;
    // The first begin saves the OOM score adjustment and raises it to 1000; the last end writes the
    // saved one back. A file that cannot be read or written changes nothing.
    void beginRecovery() override;
    void endRecovery() override;

    // The memory kept back from any commit: the larger of 256 MiB and 2 % of physical memory, so that
    // the rest of the desktop keeps room to breathe while a block is written. It is also the line the
    // recovery stops writing at, looking again every 32 MiB: another program that allocates as fast
    // as it can took at most 170 MiB between two such looks on a loaded two-processor machine, so
    // the floor covers that with room to spare.
    static std::uint64_t safetyReserve(const MemoryFigures& figures);
    // The largest block that fits: memAvailable + availPageFile - reserve, 0 when that is not positive.
    static std::uint64_t largestAdmitted(const MemoryFigures& figures);
    // True when a block of `size` bytes fits: 0 < size <= largestAdmitted(figures).
    static bool admits(const MemoryFigures& figures, std::uint64_t size);

private:
    // The figures now; false when there are none to go by.
    bool queryFigures(MemoryFigures& out);

    MemoryInfo* m_memory;
    std::filesystem::path m_oomScoreFile;
    int m_recoveries = 0;                       // begun and not yet ended
    std::optional<std::string> m_savedOomScore;  // what to write back at the last end
    std::mutex m_lock;
    std::unordered_map<void*, std::size_t> m_blocks;  // start -> mapped length
};

}  // namespace platform::host
