/*
 * Commits and releases memory blocks within what the current memory figures allow. commit records
 * each block it hands out in m_blocks. release accepts only blocks recorded there, and the
 * destructor frees the rest.
 */
#include "host/windows/VirtualMemory.h"

#include "Machine.h"
#include "bridge/System.h"

#include <algorithm>

namespace platform::host {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

}  // namespace

WindowsVirtualMemory::WindowsVirtualMemory(MemoryInfo* memory) : m_memory(memory) {}

WindowsVirtualMemory::~WindowsVirtualMemory()
{
    for (void* block : m_blocks)
        bridge::releaseMemory(block);
}

std::uint64_t WindowsVirtualMemory::largestAdmitted(const MemoryFigures& figures)
{
    const std::uint64_t reserve = std::max<std::uint64_t>(256 * kMiB, figures.totalPhys / 50);
    // With 8 GB of memory, 2 % is about 164 MB, so 256 MB is kept back; with 32 GB it is about 655
    // MB. The comparison keeps the unsigned difference from wrapping.
    return figures.availPageFile > reserve ? figures.availPageFile - reserve : 0;
}

bool WindowsVirtualMemory::queryFigures(MemoryFigures& out)
{
    MemoryInfo* memory = m_memory ? m_memory : machine().memory;
    return memory && memory->query(out);
}

std::uint64_t WindowsVirtualMemory::largestCommit()
{
    // Without figures there is no telling what the machine can back: nothing is safe.
    MemoryFigures now;
    return queryFigures(now) ? largestAdmitted(now) : 0;
}

void* WindowsVirtualMemory::commit(std::uint64_t size)
{
    MemoryFigures now;
    if (size == 0 || !queryFigures(now) || size > largestAdmitted(now))
        return nullptr;
    void* block = bridge::commitMemory(size);
    if (!block)
        return nullptr;
    std::lock_guard guard(m_lock);
    m_blocks.insert(block);
    return block;
}

bool WindowsVirtualMemory::release(void* block)
{
    {
        std::lock_guard guard(m_lock);
        // Erased before it is freed, so of two releases of one block only one reaches
        // releaseMemory; a null or unknown block is refused here.
        if (m_blocks.erase(block) == 0)
            return false;
    }
    return bridge::releaseMemory(block);
}

}  // namespace platform::host
