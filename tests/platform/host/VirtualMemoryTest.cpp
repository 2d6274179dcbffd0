// The host's commits: the admission rule against the machine's figures, and real blocks.
#include "host/VirtualMemory.h"

#include "host/Memory.h"
#include "machine/FakeSystem.h"
#include "platform/PrefixFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::MemoryFigures;
using platform::host::HostVirtualMemory;

constexpr std::uint64_t MiB = 1ull << 20;
constexpr std::uint64_t GiB = 1ull << 30;

MemoryFigures figures(std::uint64_t total, std::uint64_t available, std::uint64_t swapFree)
{
    MemoryFigures f;
    f.totalPhys = total;
    f.availPhys = available / 2;  // free pages play no part: the disk cache can be given up
    f.memAvailable = available;
    f.totalPageFile = swapFree;
    f.availPageFile = swapFree;
    return f;
}

TEST(HostVirtualMemory, AdmissionRule)
{
    // The reserve is the larger of 256 MiB and 2 % of physical memory (491.52 MiB on 24 GiB).
    const std::uint64_t reserve24 = 24 * GiB / 50;
    struct Case {
        const char* what;
        MemoryFigures f;
        std::uint64_t size;
        bool admitted;
    };
    const Case table[] = {
        {"small machine, up to the 256 MiB reserve", figures(1 * GiB, 512 * MiB, 0), 256 * MiB, true},
        {"small machine, one byte into the reserve", figures(1 * GiB, 512 * MiB, 0), 256 * MiB + 1, false},
        {"8 GiB, still the 256 MiB floor", figures(8 * GiB, 1 * GiB, 0), 768 * MiB, true},
        {"8 GiB, one byte into the floor", figures(8 * GiB, 1 * GiB, 0), 768 * MiB + 1, false},
        {"free swap counts", figures(1 * GiB, 256 * MiB, 256 * MiB), 256 * MiB, true},
        {"free swap counts, no further", figures(1 * GiB, 256 * MiB, 256 * MiB), 256 * MiB + 1, false},
        {"less available than the reserve", figures(1 * GiB, 200 * MiB, 0), 1, false},
        {"exactly the reserve available", figures(1 * GiB, 256 * MiB, 0), 1, false},
        {"large machine, 2 % reserve", figures(24 * GiB, 20 * GiB, 0), 20 * GiB - reserve24, true},
        {"large machine, into the 2 % reserve", figures(24 * GiB, 20 * GiB, 0), 20 * GiB - reserve24 + 1, false},
        {"2048 MB and more where backed", figures(24 * GiB, 20 * GiB, 0), 2048 * MiB, true},
        {"4096 MB and more where backed", figures(24 * GiB, 20 * GiB, 0), 4096 * MiB, true},
        {"more than the machine has", figures(24 * GiB, 20 * GiB, 0), 24 * GiB, false},
        {"size 0", figures(24 * GiB, 20 * GiB, 0), 0, false},
        {"no figures at all", MemoryFigures{}, 1, false},
    };
    for (const Case& c : table)
        EXPECT_EQ(HostVirtualMemory::admits(c.f, c.size), c.admitted) << c.what;
    EXPECT_EQ(HostVirtualMemory::safetyReserve(figures(1 * GiB, 0, 0)), 256 * MiB);
    EXPECT_EQ(HostVirtualMemory::safetyReserve(figures(12800 * MiB, 0, 0)), 256 * MiB);
    EXPECT_EQ(HostVirtualMemory::safetyReserve(figures(16 * GiB, 0, 0)), 16 * GiB / 50);
    EXPECT_EQ(HostVirtualMemory::safetyReserve(figures(24 * GiB, 0, 0)), reserve24);
}

// The room to commit is the admission rule's edge: exactly that much is admitted, one byte more is not.
TEST(HostVirtualMemory, LargestCommitIsTheEdgeOfAdmission)
{
    const std::uint64_t reserve24 = 24 * GiB / 50;
    struct Case {
        const char* what;
        MemoryFigures f;
        std::uint64_t largest;
    };
    const Case table[] = {
        {"small machine, less the 256 MiB reserve", figures(1 * GiB, 512 * MiB, 0), 256 * MiB},
        {"free swap counts", figures(1 * GiB, 256 * MiB, 256 * MiB), 256 * MiB},
        {"large machine without swap, less 2 %", figures(24 * GiB, 20 * GiB, 0), 20 * GiB - reserve24},
        {"less available than the reserve", figures(1 * GiB, 200 * MiB, 0), 0},
        {"exactly the reserve available", figures(1 * GiB, 256 * MiB, 0), 0},
        {"no figures at all", MemoryFigures{}, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HostVirtualMemory::largestAdmitted(c.f), c.largest);
        if (c.largest > 0) {
            EXPECT_TRUE(HostVirtualMemory::admits(c.f, c.largest));
            EXPECT_FALSE(HostVirtualMemory::admits(c.f, c.largest + 1));
        }
        testing_machine::FakeMemoryInfo memory;
        memory.figures = c.f;
        HostVirtualMemory vm(&memory);
        EXPECT_EQ(vm.largestCommit(), c.largest);
        EXPECT_EQ(vm.commit(c.largest + 1), nullptr);  // refused before any mapping is made
    }
    testing_machine::FakeMemoryInfo memory;
    memory.figures = figures(24 * GiB, 20 * GiB, 0);
    memory.fail = true;  // figures that cannot be read: no room is safe
    EXPECT_EQ(HostVirtualMemory(&memory).largestCommit(), 0u);
}

// On this machine: there is room, a small block within it is committed, and twice the room plus a
// gigabyte is refused (nothing of that size is ever mapped, let alone written).
TEST(HostVirtualMemory, TheRealMachinesRoomIsAdmitted)
{
    platform::host::HostMemoryInfo memory("/proc");
    HostVirtualMemory vm(&memory);
    const std::uint64_t room = vm.largestCommit();
    ASSERT_GT(room, 16 * MiB) << "this machine has no memory to spare";
    void* block = vm.commit(std::min<std::uint64_t>(room, 16 * MiB));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 16 * MiB);
    EXPECT_TRUE(vm.release(block));
    EXPECT_EQ(vm.commit(room * 2 + GiB), nullptr);
}

TEST(HostVirtualMemory, RealBlockIsZeroedWritableAndReleasedOnce)
{
    testing_machine::FakeMemoryInfo memory;
    memory.figures = figures(4 * GiB, 2 * GiB, 0);
    HostVirtualMemory vm(&memory);
    for (std::uint64_t size : {std::uint64_t(4096), std::uint64_t(100000), 16 * MiB + 12345}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(vm.commit(size));
        ASSERT_NE(block, nullptr);
        std::size_t nonZero = 0;
        for (std::uint64_t i = 0; i < size; ++i)
            nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        std::memset(block, 0x5a, size);
        EXPECT_EQ(block[size - 1], 0x5a);
        if (size >= 2 * MiB) {  // whole huge pages need an aligned start
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * MiB), 0u);
        }
        EXPECT_FALSE(vm.release(block + 4096));  // not the start of a block
        EXPECT_TRUE(vm.release(block));
        EXPECT_FALSE(vm.release(block));  // released already
    }
    EXPECT_GE(memory.queries, 3);
}

TEST(HostVirtualMemory, RefusalsReturnNull)
{
    testing_machine::FakeMemoryInfo memory;
    memory.figures = figures(1 * GiB, 512 * MiB, 0);
    HostVirtualMemory vm(&memory);
    EXPECT_EQ(vm.commit(0), nullptr);
    EXPECT_EQ(vm.commit(1 * GiB), nullptr);
    memory.fail = true;  // figures that cannot be read: no telling what is safe
    EXPECT_EQ(vm.commit(4096), nullptr);
    EXPECT_FALSE(vm.release(nullptr));
}

TEST(HostVirtualMemory, HugeSizeIsRefusedOnTheRealMachine)
{
    platform::host::HostMemoryInfo memory("/proc");
    HostVirtualMemory vm(&memory);
    EXPECT_EQ(vm.commit(1ull << 50), nullptr);  // a pebibyte
    EXPECT_EQ(vm.commit(~0ull), nullptr);
}

TEST(HostVirtualMemory, BlocksStillHeldAreUnmappedWithTheService)
{
    testing_machine::FakeMemoryInfo memory;
    memory.figures = figures(4 * GiB, 2 * GiB, 0);
    auto vm = std::make_unique<HostVirtualMemory>(&memory);
    ASSERT_NE(vm->commit(8 * MiB), nullptr);
    vm.reset();  // no leak report under sanitizers, no crash
}

// During a recovery the program is the kernel's first choice should memory run out: the OOM score
// adjustment goes to 1000 at the first begin and back to what it was at the last end, nested brackets
// counted. Here on a file of its own, so that the saved value is one a real process could have.
TEST(HostVirtualMemory, ARecoveryRaisesTheOomScoreAndPutsItBack)
{
    pelmora_test::TempDir dir;
    const std::filesystem::path file = dir.path() / "oom_score_adj";
    auto score = [&] {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::ofstream(file) << "200\n";
    testing_machine::FakeMemoryInfo memory;
    {
        HostVirtualMemory vm(&memory, file);
        vm.beginRecovery();
        EXPECT_EQ(score(), "1000");
        vm.beginRecovery();
        vm.endRecovery();
        EXPECT_EQ(score(), "1000") << "an inner end put the score back while a recovery ran";
        vm.endRecovery();
        EXPECT_EQ(score(), "200\n");
        vm.endRecovery();  // one end too many changes nothing
        EXPECT_EQ(score(), "200\n");
        vm.beginRecovery();
    }
    EXPECT_EQ(score(), "200\n") << "a service ended during a recovery left the score raised";

    // Without such a file (another kernel, a sandbox) a recovery runs all the same.
    HostVirtualMemory vm(&memory, dir.path() / "none" / "oom_score_adj");
    vm.beginRecovery();
    vm.endRecovery();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

}  // namespace
