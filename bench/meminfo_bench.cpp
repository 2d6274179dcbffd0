// One memory query through HostMemoryInfo (the tray monitor makes one a second) beside the floor: a
// bare pread of /proc/meminfo on a descriptor kept open.
#include "Machine.h"
#include "host/Memory.h"
#include "win32/Kernel.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

void BM_Floor_PreadProcMeminfo(benchmark::State& state)
{
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    char buf[8192];
    for (auto _ : state) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
    ::close(fd);
}
BENCHMARK(BM_Floor_PreadProcMeminfo);

void BM_HostMemoryInfo_Query(benchmark::State& state)
{
    platform::host::HostMemoryInfo memory("/proc");
    platform::MemoryFigures figures;
    for (auto _ : state) {
        const bool ok = memory.query(figures);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_HostMemoryInfo_Query);

// The parse alone, on a copy of the machine's meminfo.
void BM_HostMemoryInfo_ParseOnly(benchmark::State& state)
{
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    char buf[8192];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    ::close(fd);
    platform::MemoryFigures figures;
    for (auto _ : state) {
        const bool ok = platform::host::HostMemoryInfo::parse(buf, static_cast<std::size_t>(n), figures);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_HostMemoryInfo_ParseOnly);

// What the tray monitor's tick calls: the 32-bit record through the installed machine.
void BM_GlobalMemoryStatus(benchmark::State& state)
{
    platform::host::HostMemoryInfo memory("/proc");
    platform::Machine m;
    m.memory = &memory;
    platform::installMachine(m);
    MEMORYSTATUS status;
    for (auto _ : state) {
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        benchmark::DoNotOptimize(status);
    }
    platform::installMachine(platform::Machine{});
}
BENCHMARK(BM_GlobalMemoryStatus);

}  // namespace

BENCHMARK_MAIN();
