// The tray monitor's one-second tick on the real machine, beside its floor measured in the same run.
//
// The form runs on the host machine (real settings store in a temporary prefix, real processor figures
// from /proc/stat, real memory figures from /proc/meminfo), with two services swapped for cheap doubles:
// the notification area (it takes every message and keeps nothing) and the memory blocks (a commit is
// refused, so a recovery that the decision asks for costs its steps but never zero-fills gigabytes in the
// middle of a measurement).
//
//   Floor            pread of meminfo and of stat on descriptors kept open, plus one SQLite primary-key
//                    read with a prepared statement on the same database file.
//   TickWithoutIcon  the tick's steps in their order with the platform calls it makes (settings poll,
//                    processor sample, memory query, the decision, the hint), all but the icon refresh.
//   Timer1Timer/*    the whole tick, with the plain resource icon and with the level icon drawn.
//   Poll, CpuSample, MemoryStatus: the tick's platform calls one by one, to show where its time goes.
//
// Aim: the tick without the icon within 3x of the floor.
#include "TrayBenchHost.h"
#include "common/CpuLoadSampler.h"
#include "common/Settings.h"
#include "host/HostMachine.h"
#include "services/NotificationArea.h"
#include "services/Registry.h"
#include "services/VirtualMemory.h"
#include "tray/Monitor.h"
#include "tray/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "win32/Kernel.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

class RefusingBlocks : public platform::VirtualMemory {
public:
    long refused = 0;
    void* commit(std::uint64_t size) override { return size ? (++refused, nullptr) : nullptr; }
    // Any size fits, so the recovery asks for its whole amount and is refused, as before.
    std::uint64_t largestCommit() override { return UINT64_MAX; }
    bool release(void*) override { return false; }
};

// The host machine on a temporary prefix, the Qt application, and the tray monitor's form, made once for
// the whole run and removed at its end.
RefusingBlocks g_blocks;

struct Host : bench::TrayHost {
    Host() : TrayHost("tick_bench", [](platform::Machine& m) { m.virtualMemory = &g_blocks; })
    {
        // The first tick finds no "Update", loads the settings and clears it: from then on the poll is
        // the plain read it is on every ordinary tick.
        form->Timer1Timer(form->Timer1);
    }

    void setLevelIcon(WORD level) { form->State.LevelIcon = level; }
};

std::unique_ptr<Host> g_host;

Host& host()
{
    if (!g_host)
        g_host = std::make_unique<Host>();
    return *g_host;
}

// Steps 1 to 6 and 8 of the tick, as Timer1Timer makes them, without step 7 (the icon).
// The tick's steps 1 to 6 and 8, without step 7 (the icon).
void tickWithoutIcon(TForm1& form)
{
    const WORD sampled = form.MonitorTick();
    form.TrayIcon1->SetHint("Pelmora (" + std::to_string(sampled) + " MB)");
}

void Floor(benchmark::State& state)
{
    Host& h = host();
    const int meminfo = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    const int stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    platform::RegistryStore& store = *platform::machine().registry;
    platform::RegistryStore::KeyId key = 0;
    store.openKey(store.rootKey(platform::Hive::CurrentUser), settings::SettingsKey, key);
    sqlite3* db = nullptr;
    sqlite3_open_v2((h.prefix / "registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, "SELECT type, data FROM key_values WHERE key = ?1 AND lname = ?2", -1,
                       SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, key);
    sqlite3_bind_text(stmt, 2, "update", -1, SQLITE_STATIC);
    static char buffer[16384];
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pread(meminfo, buffer, sizeof buffer, 0));
        benchmark::DoNotOptimize(::pread(stat, buffer, sizeof buffer, 0));
        if (sqlite3_step(stmt) != SQLITE_ROW)
            state.SkipWithError("no \"Update\" row");
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
        benchmark::DoNotOptimize(sqlite3_column_blob(stmt, 1));
        sqlite3_reset(stmt);
        benchmark::ClobberMemory();
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    ::close(stat);
    ::close(meminfo);
}

void TickWithoutIcon(benchmark::State& state)
{
    Host& h = host();
    for (auto _ : state)
        tickWithoutIcon(*h.form);
    state.counters["recoveries_refused"] = static_cast<double>(g_blocks.refused);
}

void Timer1Timer(benchmark::State& state)
{
    Host& h = host();
    h.setLevelIcon(static_cast<WORD>(state.range(0)));
    for (auto _ : state)
        h.form->Timer1Timer(h.form->Timer1);
    h.setLevelIcon(0);
}

void Poll(benchmark::State& state)
{
    host();
    for (auto _ : state)
        benchmark::DoNotOptimize(settings::pollUpdate());
}

void CpuSample(benchmark::State& state)
{
    host();
    for (auto _ : state) {
        TakeCpuSample();
        benchmark::DoNotOptimize(ProcessorLoad(0));
    }
}

void MemoryStatus(benchmark::State& state)
{
    host();
    for (auto _ : state) {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        benchmark::DoNotOptimize(GlobalMemoryStatusEx(&status));
    }
}

constexpr int Repetitions = 5;

BENCHMARK(Floor)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(TickWithoutIcon)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(Timer1Timer)
    ->ArgName("LevelIcon")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Poll)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(CpuSample)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemoryStatus)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The console report, then each tick's median beside the floor's median of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[run.run_name.function_name +
                         (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = m_median.find("Floor");
        if (floor == m_median.end() || floor->second <= 0)
            return;
        std::printf("\nmedians against the floor (%.2f us); aim for TickWithoutIcon: within 3x\n", floor->second);
        for (const auto& [name, time] : m_median)
            std::printf("  %-28s %9.2f us  %6.2fx\n", name.c_str(), time, time / floor->second);
    }

private:
    std::map<std::string, double> m_median;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_host.reset();
    return 0;
}
