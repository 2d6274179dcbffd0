// Memory pressure for the recovery's measurements, one program in three roles (figures on standard
// output as name=value lines, read by bench/reserve-race.sh and bench/recovery-under-pressure.sh):
//
//   pressure alloc CHUNK_MB INTERVAL_MS LIMIT_MB HOLD_S   another program that allocates: CHUNK_MB with
//                                                        malloc every INTERVAL_MS (0: at once), each
//                                                        written whole, up to LIMIT_MB; holds it HOLD_S
//   pressure touch MB PERIOD_MS SECONDS                  a small program that writes its MB every
//                                                        PERIOD_MS for SECONDS (or until SIGINT or
//                                                        SIGTERM); reports its longest stall: the time
//                                                        between two writes beyond PERIOD_MS
//   pressure race BLOCK_MB                               a fill as the recovery does it, 32 MB slices,
//                                                        MemAvailable read before each: reports what the
//                                                        rest of the machine took between two reads
//
// Every amount is bounded by its arguments: nothing here grows without a limit.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t MiB = 1ull << 20;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// MemAvailable in bytes, read as the host reads it: one pread of /proc/meminfo.
std::int64_t memAvailable(int fd)
{
    char buffer[4096];
    const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return -1;
    buffer[n] = 0;
    const char* line = std::strstr(buffer, "MemAvailable:");
    return line ? std::strtoll(line + 13, nullptr, 10) * 1024 : -1;
}

int allocate(std::uint64_t chunkMb, int intervalMs, std::uint64_t limitMb, int holdS)
{
    const auto start = Clock::now();
    std::vector<void*> chunks;
    int failures = 0;
    double slowest = 0;
    for (std::uint64_t total = 0; total + chunkMb <= limitMb; total += chunkMb) {
        const auto t = Clock::now();
        void* chunk = std::malloc(chunkMb * MiB);
        if (!chunk) {
            ++failures;
            std::printf("alloc_failed_at_mb=%llu\n", static_cast<unsigned long long>(total));
            break;
        }
        std::memset(chunk, 0x5a, chunkMb * MiB);
        chunks.push_back(chunk);
        slowest = std::max(slowest, msSince(t));
        std::printf("allocated_mb=%llu at_ms=%.0f\n", static_cast<unsigned long long>(total + chunkMb),
                    msSince(start));
        std::fflush(stdout);
        if (intervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    std::printf("alloc_failures=%d slowest_chunk_ms=%.0f\n", failures, slowest);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(holdS));
    for (void* chunk : chunks)
        std::free(chunk);
    return failures == 0 ? 0 : 1;
}

volatile std::sig_atomic_t g_stop = 0;

int touch(std::uint64_t mb, int periodMs, int seconds)
{
    // SIGINT or SIGTERM ends the watch early, with its figure.
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::vector<char> memory(mb * MiB, 1);
    const auto start = Clock::now();
    auto last = Clock::now();
    double longest = 0;
    while (!g_stop && msSince(start) < seconds * 1000.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        for (std::size_t i = 0; i < memory.size(); i += 4096)
            ++memory[i];
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count() - periodMs);
        last = now;
    }
    std::printf("longest_stall_ms=%.0f\n", longest);
    return 0;
}

int race(std::uint64_t blockMb)
{
    constexpr std::uint64_t slice = 32 * MiB;
    const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    const std::uint64_t size = blockMb * MiB;
    void* raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fd < 0 || raw == MAP_FAILED)
        return 2;
    madvise(raw, size, MADV_HUGEPAGE);
    auto* block = static_cast<char*>(raw);
    std::vector<double> taken;  // MiB the rest of the machine took between two reads
    double slowestSlice = 0;
    std::int64_t previous = memAvailable(fd);
    for (std::uint64_t done = 0; done < size; done += slice) {
        const auto t = Clock::now();
        const std::uint64_t n = std::min(slice, size - done);
        std::memset(block + done, 0, n);
        const std::int64_t now = memAvailable(fd);
        slowestSlice = std::max(slowestSlice, msSince(t));
        taken.push_back(static_cast<double>(previous - now - static_cast<std::int64_t>(n)) / MiB);
        previous = now;
    }
    munmap(raw, size);
    std::sort(taken.begin(), taken.end());
    const auto at = [&](double q) { return taken[static_cast<std::size_t>(q * (taken.size() - 1))]; };
    std::printf("slices=%zu taken_max_mb=%.0f taken_p99_mb=%.0f taken_median_mb=%.0f slowest_slice_ms=%.1f\n",
                taken.size(), taken.back(), at(0.99), at(0.5), slowestSlice);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string role = argc > 1 ? argv[1] : "";
    auto arg = [&](int i) { return i < argc ? std::strtoull(argv[i], nullptr, 10) : 0ull; };
    if (role == "alloc" && argc == 6)
        return allocate(arg(2), static_cast<int>(arg(3)), arg(4), static_cast<int>(arg(5)));
    if (role == "touch" && argc == 5)
        return touch(arg(2), static_cast<int>(arg(3)), static_cast<int>(arg(4)));
    if (role == "race" && argc == 3)
        return race(arg(2));
    std::fprintf(stderr, "usage: pressure alloc CHUNK_MB INTERVAL_MS LIMIT_MB HOLD_S | touch MB PERIOD_MS SECONDS "
                         "| race BLOCK_MB\n");
    return 2;
}
