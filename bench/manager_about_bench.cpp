// The About page's work on this machine, every 800 ms while the Manager is open: one probe refresh and
// one whole tick (processor sample, memory, labels, probe, bars), beside their floors: one read of
// /proc/meminfo and one listing of /proc's process folders. A full walk of the process snapshot, which
// the probe does not do, is timed for reference.
//
// The machine is the real one (meminfo, stat, /proc) with the settings store of a test prefix. A
// machine without a page file stops the probe at its memory group (as on the platform it imitates), so
// the probe is timed twice: on the machine as it is, and with a page file added to a copy of its
// meminfo (then every group runs, the process count included).
// PELMORA_BENCH_EXTRA_PROCESSES=N adds N sleeping processes for the run (a busier desktop).
#include "manager/SystemProbe.h"
#include "manager/Unit1.h"

#include "GuiApplication.h"
#include "TestMachine.h"
#include "common/CpuLoadSampler.h"
#include "host/Memory.h"
#include "host/PerformanceData.h"
#include "host/ProcessList.h"
#include "win32/Toolhelp.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The machine's own meminfo with a page file of 2 GB, half free, in a folder of its own; stat is the
// real one.
struct SwapProc {
    fs::path dir;
    SwapProc()
    {
        char pattern[] = "/tmp/pelmora-about-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::ifstream in("/proc/meminfo");
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SwapTotal:", 0) == 0)
                line = "SwapTotal:       2097152 kB";
            else if (line.rfind("SwapFree:", 0) == 0)
                line = "SwapFree:        1048576 kB";
            out << line << "\n";
        }
        std::ofstream(dir / "meminfo") << out.str();
        fs::create_symlink("/proc/stat", dir / "stat");
    }
    ~SwapProc()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The host's figures installed over a test machine.
struct HostFigures {
    testing_machine::TestMachine machine;
    platform::host::HostMemoryInfo memory;
    platform::host::HostPerformanceData performance;
    platform::host::HostProcessList processes;

    explicit HostFigures(const fs::path& procDir) : memory(procDir), performance(procDir)
    {
        testing_machine::ensureGuiApplication();
        platform::Machine& m = machine.machine();
        m.memory = &memory;
        m.performanceData = &performance;
        m.processList = &processes;
        CpuLoadSamplerStart();
    }
    ~HostFigures() { CpuLoadSamplerEnd(); }
};

// Sleeping children for the run, ended at its end.
struct ExtraProcesses {
    std::vector<pid_t> children;
    ExtraProcesses()
    {
        const char* n = std::getenv("PELMORA_BENCH_EXTRA_PROCESSES");
        for (int i = 0, count = n ? std::atoi(n) : 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                pause();
                _exit(0);
            }
            if (pid > 0)
                children.push_back(pid);
        }
    }
    ~ExtraProcesses()
    {
        for (pid_t pid : children)
            kill(pid, SIGTERM);
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);
    }
};

void BM_Floor_MeminfoRead(benchmark::State& state)
{
    platform::host::HostMemoryInfo memory("/proc");
    platform::MemoryFigures figures;
    for (auto _ : state)
        benchmark::DoNotOptimize(memory.query(figures));
}
BENCHMARK(BM_Floor_MeminfoRead)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Floor_ProcessIdsListing(benchmark::State& state)
{
    platform::host::HostProcessList list;
    std::vector<DWORD> ids;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.ids(ids));
    state.counters["processes"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_Floor_ProcessIdsListing)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProbeRefresh_AsThisMachineIs(benchmark::State& state)
{
    HostFigures host("/proc");
    TSystemProbe probe(nullptr);
    probe.SetAutoRefresh(false);
    for (auto _ : state) {
        try {
            probe.Refresh();
        } catch (const std::exception&) {
            // no page file: the memory group raises, as the tick then catches
        }
    }
    state.SetLabel(probe.Status == "Ready" ? "every group" : "stops at the page file");
}
BENCHMARK(BM_ProbeRefresh_AsThisMachineIs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProbeRefresh_WithAPageFile(benchmark::State& state)
{
    SwapProc proc;
    HostFigures host(proc.dir);
    TSystemProbe probe(nullptr);
    probe.SetAutoRefresh(false);
    for (auto _ : state)
        probe.Refresh();
    state.counters["processes"] = probe.Process->ProcessTotal;
}
BENCHMARK(BM_ProbeRefresh_WithAPageFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void aboutTick(benchmark::State& state, const fs::path& procDir)
{
    HostFigures host(procDir);
    auto form = std::make_unique<TForm1>(nullptr);
    form->PageControl1->SetActivePageIndex(6);
    for (auto _ : state)
        form->Timer1->Tick();
    state.counters["processes"] = form->SystemProbe1->Process->ProcessTotal;
}

void BM_AboutTick_AsThisMachineIs(benchmark::State& state)
{
    aboutTick(state, "/proc");
}
BENCHMARK(BM_AboutTick_AsThisMachineIs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AboutTick_WithAPageFile(benchmark::State& state)
{
    SwapProc proc;
    aboutTick(state, proc.dir);
}
BENCHMARK(BM_AboutTick_WithAPageFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the probe would cost if it kept every process's record: the whole walk.
void BM_Reference_FullSnapshotWalk(benchmark::State& state)
{
    platform::host::HostProcessList list;
    platform::Machine saved = platform::machine();
    platform::machine().processList = &list;
    DWORD walked = 0;
    for (auto _ : state) {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        walked = 0;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            ++walked;
        CloseHandle(snapshot);
    }
    platform::installMachine(saved);
    state.counters["processes"] = walked;
}
BENCHMARK(BM_Reference_FullSnapshotWalk)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    ExtraProcesses extra;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
