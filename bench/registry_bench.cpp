// The settings store's costs as the programs pay them: the tray monitor's per-tick read of "Update"
// (through TRegistry, and through RegQueryValueExA on an open key), one write, and the Manager's whole
// save on Apply. The floor is a bare primary-key read with a prepared statement on the same database
// file; a value read should stay within a small multiple of it, and the whole save well within 5 ms.
#include "Machine.h"
#include "host/Provision.h"
#include "host/Registry.h"
#include "vcl/Registry.h"
#include "win32/Registry.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// One provisioned store in a temporary folder on the same file system as the user's prefix would be,
// installed as the machine's registry for the whole run.
struct Store {
    fs::path dir;
    std::unique_ptr<platform::host::SqliteRegistry> registry;

    Store()
    {
        std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        dir = pattern;
        std::string error;
        registry = platform::host::SqliteRegistry::open(dir / "registry.db", error);
        if (!registry)
            throw std::runtime_error(error);
        platform::host::provisionRegistry(*registry);
        platform::Machine m;
        m.registry = registry.get();
        platform::installMachine(m);
        vcl::TRegistry reg;
        reg.OpenKey("Software\\Pelmora", true);
        reg.WriteInteger("Update", 0);
    }
    ~Store()
    {
        platform::installMachine(platform::Machine{});
        registry.reset();
        fs::remove_all(dir);
    }
};

Store& store()
{
    static Store s;
    return s;
}

void Floor_SqlitePrimaryKeyRead(benchmark::State& state)
{
    Store& s = store();
    platform::RegistryStore::KeyId key = 0;
    s.registry->openKey(s.registry->rootKey(platform::Hive::CurrentUser), "Software\\Pelmora", key);
    sqlite3* db = nullptr;
    sqlite3_open_v2((s.dir / "registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, "SELECT type, data FROM key_values WHERE key = ?1 AND lname = ?2", -1,
                       SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, key);
    sqlite3_bind_text(stmt, 2, "update", -1, SQLITE_STATIC);
    for (auto _ : state) {
        if (sqlite3_step(stmt) != SQLITE_ROW)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
        benchmark::DoNotOptimize(sqlite3_column_blob(stmt, 1));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void RegQueryValueExA_OpenKey(benchmark::State& state)
{
    store();
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_ALL_ACCESS, &key);
    for (auto _ : state) {
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegQueryValueExA(key, "Update", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
}

// The tray monitor's tick: open the key (creating it if needed), read "Update", close.
void TRegistry_OpenReadIntegerClose(benchmark::State& state)
{
    store();
    for (auto _ : state) {
        vcl::TRegistry reg;
        reg.OpenKey("Software\\Pelmora", true);
        benchmark::DoNotOptimize(reg.ReadInteger("Update"));
    }
}

void RegSetValueExA_Dword(benchmark::State& state)
{
    store();
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_ALL_ACCESS, &key);
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        if (RegSetValueExA(key, "Pelmora_Stat", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value) !=
            ERROR_SUCCESS)
            state.SkipWithError("write failed");
    }
    RegCloseKey(key);
}

// Apply in the Manager: the autostart entry first, the fifteen settings in their order, "Update" last.
void ManagerWholeSave(benchmark::State& state)
{
    store();
    for (auto _ : state) {
        {
            vcl::TRegistry reg;
            reg.RootKey = HKEY_LOCAL_MACHINE;
            reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true);
            reg.WriteString("Pelmora", "Z:\\usr\\lib\\pelmora\\Pelmora.exe");
        }
        {
            vcl::TRegistry reg;
            reg.OpenKey("Software\\Pelmora", true);
            reg.WriteInteger("Disable_CPU_Detect", 0);
            reg.WriteInteger("Always on Top", 0);
            reg.WriteInteger("Target Fre RAM", 6144);
            reg.WriteInteger("Minimum Free RAM", 1536);
            reg.WriteFloat("FreeValue1", 2);
            reg.WriteFloat("FreeTime", 3);
            reg.WriteFloat("FreeCPU", 90);
            reg.WriteFloat("Menu1", 6144);
            reg.WriteFloat("Menu2", 3072);
            reg.WriteFloat("Menu3", 1536);
            reg.WriteInteger("AutoClearClipboard", 0);
            reg.WriteInteger("RAMIcon", 1);
            reg.WriteInteger("PlaySound", 0);
            reg.WriteString("Music", "Z:\\usr\\lib\\pelmora\\confirmation.wav");
            reg.WriteInteger("AutoStart", 1);
        }
        {
            vcl::TRegistry reg;
            reg.OpenKey("Software\\Pelmora", true);
            reg.WriteInteger("Update", 1);
        }
    }
}

constexpr int Repetitions = 5;

BENCHMARK(Floor_SqlitePrimaryKeyRead)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(RegQueryValueExA_OpenKey)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(TRegistry_OpenReadIntegerClose)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(RegSetValueExA_Dword)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ManagerWholeSave)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
