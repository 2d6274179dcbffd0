// Blocks of committed memory: the recovery commits one, writes every byte of it and releases it.
#pragma once

#include <cstdint>

namespace platform {

class VirtualMemory {
public:
    virtual ~VirtualMemory() = default;
    // A block of `size` bytes, zero-filled, readable and writable, or nullptr when the machine cannot
    // back that much memory (as Windows refuses a commit beyond its commit limit) or `size` is 0. A
    // block that is handed out can be written whole without the system running out of memory.
    virtual void* commit(std::uint64_t size) = 0;
    // The largest `size` that commit() would hand out at this moment, 0 when it would hand out none.
    // The machine's figures move on their own, so a commit of exactly this much may still be refused.
    virtual std::uint64_t largestCommit() = 0;
    // Releases a block that commit() returned, by its start address. False for any other address.
    virtual bool release(void* block) = 0;
    // A recovery runs from beginRecovery() to the endRecovery() that matches it (they nest). Should the
    // machine run out of memory meanwhile, this program is the one to be ended, never the user's work:
    // on Linux its OOM score goes to the highest and back. A machine that ranks no such thing does
    // nothing.
    virtual void beginRecovery() {}
    virtual void endRecovery() {}
};

}  // namespace platform
