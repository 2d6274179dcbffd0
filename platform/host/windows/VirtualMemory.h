// Committed blocks on Windows: the real VirtualAlloc and VirtualFree. Windows keeps its own commit
// limit and refuses a commit beyond it; the room offered to the recovery keeps the same reserve as on
// Linux below what Windows says is left to commit.
#pragma once

#include "services/System.h"
#include "services/VirtualMemory.h"

#include <mutex>
#include <set>

namespace platform::host {

class WindowsVirtualMemory : public VirtualMemory {
public:
    // Figures from `memory` (null: the installed machine's).
    explicit WindowsVirtualMemory(MemoryInfo* memory = nullptr);
    ~WindowsVirtualMemory() override;  // releases what is still committed

    // What is left to commit, less the reserve (256 MB, or 2 % of the physical memory when that is more).
    static std::uint64_t largestAdmitted(const MemoryFigures& figures);

    void* commit(std::uint64_t size) override;
    std::uint64_t largestCommit() override;
    bool release(void* block) override;
    // Windows ends no program when memory runs short (a commit beyond the limit is refused instead), so
    // a recovery has no rank to change: beginRecovery and endRecovery do nothing.

private:
    bool queryFigures(MemoryFigures& out);

    MemoryInfo* m_memory;
    std::mutex m_lock;
    std::set<void*> m_blocks;
};

}  // namespace platform::host
