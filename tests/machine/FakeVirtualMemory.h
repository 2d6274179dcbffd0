// A virtual-memory double: real (small) blocks, every request and release recorded, refusals on
// command. Each block is handed out filled with 0xbd rather than zeros, so a test can tell whether its
// caller wrote every byte: release() records whether the block was all zeros by then.
#pragma once

#include "services/VirtualMemory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace testing_machine {

class FakeVirtualMemory : public platform::VirtualMemory {
public:
    struct Commit {
        std::uint64_t size;
        void* block;  // nullptr when refused
        bool inRecovery;  // asked for between beginRecovery() and endRecovery()
    };
    struct Release {
        void* block;
        bool known;        // a block this double handed out
        bool zeroFilled;   // every byte was 0 at release
        std::uint64_t zeroPrefix;  // how many bytes from the start were 0 at release
        bool inRecovery;
    };
    std::vector<Commit> commits;
    std::vector<Release> releases;

    // Commits above this many bytes are refused, as a machine without the memory would; it also keeps
    // tests from allocating much. 256 MiB unless told otherwise.
    std::uint64_t limit = 256ull << 20;
    bool refuseAll = false;
    int refuseNext = 0;  // the next n commits are refused, whatever largestCommit() answered
    int largestQueries = 0;
    // Called at each largestCommit() question (after counting it) before the answer, to change the
    // room in the middle of a recovery.
    std::function<void()> onLargestQuery;
    int recoveriesBegun = 0;
    int recoveriesEnded = 0;

    ~FakeVirtualMemory() override;

    void* commit(std::uint64_t size) override;
    // The limit, or 0 while every commit is refused.
    std::uint64_t largestCommit() override;
    bool release(void* block) override;
    void beginRecovery() override { ++recoveriesBegun; }
    void endRecovery() override { ++recoveriesEnded; }
    bool inRecovery() const { return recoveriesBegun > recoveriesEnded; }

    // Blocks handed out and not yet released.
    std::size_t outstanding() const { return m_blocks.size(); }

private:
    std::map<void*, std::uint64_t> m_blocks;
};

}  // namespace testing_machine
