/*
 * Backs each commit with heap memory and tracks it by address until release; the destructor frees
 * what callers left behind.
 */
#include "FakeVirtualMemory.h"

#include <cstdlib>
#include <cstring>

namespace testing_machine {

FakeVirtualMemory::~FakeVirtualMemory()
{
    for (const auto& [block, size] : m_blocks)
        std::free(block);
}

void* FakeVirtualMemory::commit(std::uint64_t size)
{
    void* block = nullptr;
    // The countdown drops on every commit, even one the limit would have refused anyway.
    if (refuseNext > 0) {
        --refuseNext;
    } else if (!refuseAll && size > 0 && size <= limit) {
        block = std::malloc(size);
        if (block) {
            std::memset(block, 0xbd, size);
            m_blocks.emplace(block, size);
        }
    }
    commits.push_back({size, block, inRecovery()});
    return block;
}

std::uint64_t FakeVirtualMemory::largestCommit()
{
    ++largestQueries;
    if (onLargestQuery)
        onLargestQuery();
    return refuseAll ? 0 : limit;
}

bool FakeVirtualMemory::release(void* block)
{
    auto it = m_blocks.find(block);
    // An unknown or already released address is logged but never read or freed.
    if (it == m_blocks.end()) {
        releases.push_back({block, false, false, 0, inRecovery()});
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::uint64_t zeroPrefix = 0;
    // Stops at the first nonzero byte: a 4096-byte block with only its first 1000 bytes cleared
    // gives 1000 and is not zero-filled.
    while (zeroPrefix < it->second && bytes[zeroPrefix] == 0)
        ++zeroPrefix;
    releases.push_back({block, true, zeroPrefix == it->second, zeroPrefix, inRecovery()});
    std::free(block);
    m_blocks.erase(it);
    return true;
}

}  // namespace testing_machine
