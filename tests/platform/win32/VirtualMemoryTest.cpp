// VirtualAlloc and VirtualFree: the arguments they accept, the sizes they pass on, and their trace
// lines.
#include "win32/Memory.h"

#include "machine/FakeVirtualMemory.h"
#include "Machine.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing_machine::FakeVirtualMemory;

// Checks VirtualAlloc, VirtualFree and GetLargestCommitSize against a fake memory service that
// records the commits and releases it is asked for. SetUp installs a machine holding only that
// service; TearDown leaves an empty machine, turns the trace off and deletes the trace file if a
// test named one. The recorded requests tell a call refused for its arguments from one the service
// turned down. startTrace() has to come before the calls whose lines traceLines() is to return.
class VirtualMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Machine m;
        m.virtualMemory = &vm;
        platform::installMachine(m);
    }
    void TearDown() override
    {
        platform::installMachine(platform::Machine{});
        unsetenv("PELMORA_TRACE");
        platform::trace::configure();
        if (!tracePath.empty())
            std::remove(tracePath.c_str());
    }
    void startTrace()
    {
        // The process id keeps test programs that run at the same time from sharing a trace file.
        tracePath = (std::filesystem::temp_directory_path() / ("pelmora-trace-" + std::to_string(getpid()))).string();
        // A file left by an earlier run would add its lines to the ones compared.
        std::remove(tracePath.c_str());
        setenv("PELMORA_TRACE", tracePath.c_str(), 1);
        platform::trace::configure();
    }
    // Reads the file while the trace is still on, so a call's line must have reached the file by
    // the time the call returns.
    std::vector<std::string> traceLines() const
    {
        std::ifstream in(tracePath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    FakeVirtualMemory vm;
    std::string tracePath;
};

TEST_F(VirtualMemoryTest, CommitsAndReleasesAReadWriteBlock)
{
    void* block = VirtualAlloc(nullptr, 16 << 20, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE);
    ASSERT_NE(block, nullptr);
    // Writes to all 16 MB, which shows that the whole block is usable, and leaves the zeros that
    // the zeroFilled check below looks for.
    std::memset(block, 0, 16 << 20);
    EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), TRUE);
    ASSERT_EQ(vm.releases.size(), 1u);
    EXPECT_TRUE(vm.releases[0].zeroFilled);
    EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), FALSE);  // gone already
}

TEST_F(VirtualMemoryTest, SizesOf2GBAndMorePassUnchanged)
{
    // 2048 MB and 4096 MB as the recovery computes them in 64 bits; the double refuses both (it hands
    // out nothing that large) but sees the whole size.
    const SIZE_T sizes[] = {SIZE_T(2048) << 20, SIZE_T(4096) << 20, SIZE_T(6000) << 20};
    for (SIZE_T size : sizes)
        EXPECT_EQ(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE), nullptr);
    // A size cut to 32 bits would show here: 4096 MB is 2 to the 32nd and would become 0, and 6000
    // MB, 6291456000 bytes, would become 1996488704.
    ASSERT_EQ(vm.commits.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(vm.commits[i].size, sizes[i]);
}

TEST_F(VirtualMemoryTest, OnlyAPlainReadWriteCommitIsServed)
{
    struct Case {
        const char* what;
        LPVOID address;
        SIZE_T size;
        DWORD type, protect;
        bool served;
    };
    // Gives the table a real address that is not null; the call must refuse it without touching
    // it.
    int somewhere = 0;
    const Case table[] = {
        {"commit, read-write, no cache", nullptr, 4096, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE, true},
        {"commit, read-write", nullptr, 4096, MEM_COMMIT, PAGE_READWRITE, true},
        {"reserve and commit", nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, true},
        {"size 0", nullptr, 0, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE, false},
        {"reserve only", nullptr, 4096, MEM_RESERVE, PAGE_READWRITE, false},
        {"at a given address", &somewhere, 4096, MEM_COMMIT, PAGE_READWRITE, false},
        {"read-only", nullptr, 4096, MEM_COMMIT, 0x02, false},
        {"no protection", nullptr, 4096, MEM_COMMIT, 0, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        vm.commits.clear();
        void* block = VirtualAlloc(c.address, c.size, c.type, c.protect);
        EXPECT_EQ(block != nullptr, c.served);
        EXPECT_EQ(vm.commits.size(), c.served ? 1u : 0u);  // refused before the machine is asked
        if (block)
            VirtualFree(block, 0, MEM_RELEASE);
    }
}

TEST_F(VirtualMemoryTest, FreeNeedsSizeZeroAndRelease)
{
    void* block = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(VirtualFree(block, 4096, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(block, 0, 0x4000 /* MEM_DECOMMIT */), FALSE);
    EXPECT_EQ(VirtualFree(nullptr, 0, MEM_RELEASE), FALSE);
    // None of the three refused calls got as far as the service, so the block is still held and
    // the correct call below can release it.
    EXPECT_TRUE(vm.releases.empty());
    EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), TRUE);
}

TEST_F(VirtualMemoryTest, WithoutTheServiceNothingIsCommitted)
{
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    int x = 0;
    EXPECT_EQ(VirtualFree(&x, 0, MEM_RELEASE), FALSE);
}

// The room to commit comes from the machine's service as it stands; without a service there is none.
TEST_F(VirtualMemoryTest, LargestCommitSizeIsTheServicesAndTraced)
{
    startTrace();
    vm.limit = 48ull << 20;
    EXPECT_EQ(GetLargestCommitSize(), 48ull << 20);
    // A service that refuses everything reports no room, the same 0 as a machine without a
    // service.
    vm.refuseAll = true;
    EXPECT_EQ(GetLargestCommitSize(), 0u);
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(GetLargestCommitSize(), 0u);
    EXPECT_EQ(traceLines(), (std::vector<std::string>{"GetLargestCommitSize() = 50331648",
                                                      "GetLargestCommitSize() = 0", "GetLargestCommitSize() = 0"}));
}

TEST_F(VirtualMemoryTest, TraceLines)
{
    startTrace();
    // Makes the first of two equal calls fail, so the trace shows both the NULL result and an
    // address.
    vm.refuseNext = 1;
    EXPECT_EQ(VirtualAlloc(nullptr, 16777216, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE), nullptr);
    void* block = VirtualAlloc(nullptr, 16777216, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE);
    ASSERT_NE(block, nullptr);
    VirtualFree(block, 0, MEM_RELEASE);

    std::ostringstream address;
    address << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(block);
    // The flags are printed as combined hex values: 0x204 is PAGE_READWRITE, 0x04, with
    // PAGE_NOCACHE, 0x200. The block's address differs from run to run, so it is put into the
    // expected lines here.
    const std::vector<std::string> expected = {
        "VirtualAlloc(NULL, 16777216, 0x1000, 0x204) = NULL",
        "VirtualAlloc(NULL, 16777216, 0x1000, 0x204) = " + address.str(),
        "VirtualFree(" + address.str() + ", 0, 0x8000) = 1",
    };
    EXPECT_EQ(traceLines(), expected);
}

}  // namespace
