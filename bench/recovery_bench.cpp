// A recovery's memory work, as the tray monitor does it: commit a block, write zeros over all of it,
// release it. Beside it, in the same run, the floor: memset over a buffer of the same size whose pages
// are backed already. Aim: the recovery at least 0.4 of the floor's throughput. A third figure shows
// the same work on a plain mapping without the huge-page hint, for comparison.
#include "Machine.h"
#include "host/Memory.h"
#include "host/VirtualMemory.h"
#include "win32/Memory.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

struct HostServices {
    HostServices() : memory(platform::host::HostMemoryInfo::procDir()), vm(&memory)
    {
        platform::Machine m;
        m.memory = &memory;
        m.virtualMemory = &vm;
        platform::installMachine(m);
    }
    ~HostServices() { platform::installMachine(platform::Machine{}); }

    platform::host::HostMemoryInfo memory;
    platform::host::HostVirtualMemory vm;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The memset floor for `size` bytes: the buffer is backed (written once) before it is timed.
double memsetFloor(std::size_t size, int rounds)
{
    void* buffer = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED)
        std::abort();
    madvise(buffer, size, MADV_HUGEPAGE);
    std::memset(buffer, 1, size);
    Clock::duration total{};
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        std::memset(buffer, 0, size);
        benchmark::ClobberMemory();
        total += Clock::now() - start;
    }
    munmap(buffer, size);
    return seconds(total) / rounds;
}

// VirtualAlloc, the zero fill over the whole block, VirtualFree: steps 6 to 8 of a recovery. The first
// round is shown apart: on a virtual machine that hands freed memory back to its host, the first
// touch of memory that was idle pays for the host backing it again, which no mapping choice avoids.
void BM_Recovery(benchmark::State& state)
{
    HostServices host;
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    double first = 0, rest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        void* block = VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE);
        if (!block) {
            state.SkipWithError("the machine cannot back the block");
            return;
        }
        std::memset(block, 0, size);
        benchmark::ClobberMemory();
        VirtualFree(block, 0, MEM_RELEASE);
        const double elapsed = seconds(Clock::now() - start);
        (first == 0 ? first : rest) += elapsed;
        state.SetIterationTime(elapsed);
    }
    const double floor = memsetFloor(size, 5);
    const double perRecovery = rest / static_cast<double>(state.iterations() - 1);
    const double gb = static_cast<double>(size) / 1e9;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["first_GBps"] = gb / first;
    state.counters["recovery_GBps"] = gb / perRecovery;
    state.counters["memset_GBps"] = gb / floor;
    state.counters["ratio"] = floor / perRecovery;
}

// The same work on a plain anonymous mapping without the huge-page hint.
void BM_RecoveryWithoutHugePages(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    for (auto _ : state) {
        const auto start = Clock::now();
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        madvise(block, size, MADV_NOHUGEPAGE);
        std::memset(block, 0, size);
        benchmark::ClobberMemory();
        munmap(block, size);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

// Recoveries come one at a time, seconds or minutes apart: a fixed number of rounds each.
BENCHMARK(BM_Recovery)->Arg(256)->Arg(1024)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryWithoutHugePages)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
