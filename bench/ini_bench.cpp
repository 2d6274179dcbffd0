// One SYSTEM.INI read and one write through the profile functions, each beside its floor: the bare
// file operations any INI reader or atomic writer has to make.
#include "Machine.h"
#include "Prefix.h"
#include "host/ProfileFiles.h"
#include "win32/Profile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh prefix whose SYSTEM.INI has 200 lines, the disk cache section last, so a lookup reads past
// every other line.
struct Fixture {
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "pelmora-ini-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        prefix.emplace(root / "prefix");
        std::string error;
        if (!prefix->ensure(error))
            std::abort();
        platform::setCurrentPrefix(*prefix);
        platform::Machine m;
        m.profiles = &profiles;
        platform::installMachine(m);

        ini = prefix->windowsDir() / "SYSTEM.INI";
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        int lines = 0;
        for (int s = 0; lines < 196; ++s) {
            out << "[section" << s << "]\r\n";
            ++lines;
            for (int k = 0; k < 12 && lines < 196; ++k, ++lines)
                out << "device" << k << "=*driver" << s << "_" << k << ".vxd\r\n";
        }
        out << "[vcache]\r\nMinFileCache=2048\r\nMaxFileCache=8192\r\nCHUNKSIZE=512\r\n";
        out.close();
        size = fs::file_size(ini);
    }
    ~Fixture()
    {
        platform::installMachine(platform::Machine{});
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    std::optional<platform::Prefix> prefix;
    platform::host::HostProfileFiles profiles;
    fs::path ini;
    std::uintmax_t size = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadFloor_OpenReadClose(benchmark::State& state)
{
    Fixture& f = fixture();
    std::string data;
    for (auto _ : state) {
        const int fd = ::open(f.ini.c_str(), O_RDONLY | O_CLOEXEC);
        data.resize(f.size);
        const ssize_t n = ::read(fd, data.data(), data.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["bytes"] = static_cast<double>(f.size);
}
BENCHMARK(BM_ReadFloor_OpenReadClose);

void BM_GetPrivateProfileStringA(benchmark::State& state)
{
    fixture();
    char buf[2048];
    for (auto _ : state) {
        const DWORD n = GetPrivateProfileStringA("vcache", "CHUNKSIZE", "0", buf, sizeof buf, "SYSTEM.INI");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GetPrivateProfileStringA);

// What a durable atomic replace of a file of that size costs at least: write a temporary file, sync
// it, rename it over, sync the folder.
void BM_WriteFloor_WriteSyncRename(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string data(f.size, 'x');
    const fs::path target = f.root / "floor.ini";
    const fs::path temp = f.root / ".floor.ini.tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(::write(fd, data.data(), data.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), target.c_str());
        const int dir = ::open(f.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
}
BENCHMARK(BM_WriteFloor_WriteSyncRename)->UseRealTime();

void BM_WritePrivateProfileStringA(benchmark::State& state)
{
    fixture();
    bool flip = false;
    for (auto _ : state) {
        // Alternate the value: writing the value a key already has changes nothing and is skipped.
        flip = !flip;
        const BOOL ok = WritePrivateProfileStringA("vcache", "MinFileCache", flip ? "4096" : "2048", "SYSTEM.INI");
        if (!ok)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WritePrivateProfileStringA)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
