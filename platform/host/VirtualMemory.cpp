#include "host/VirtualMemory.h"

#include "Machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::host {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kHugePage = 2 * kMiB;

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// An anonymous private mapping of `length` bytes whose start is aligned to `alignment`: a larger
// mapping is made and the slack at both ends is unmapped again. Null when the kernel refuses.
void* mapAligned(std::size_t length, std::size_t alignment)
{
    const std::size_t padded = length + alignment;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (base + alignment - 1) / alignment * alignment;
    if (start > base)
        munmap(raw, start - base);
    const std::uintptr_t end = start + length;
    if (base + padded > end)
        munmap(reinterpret_cast<void*>(end), base + padded - end);
    return reinterpret_cast<void*>(start);
}

// The whole of a small file such as oom_score_adj ("0\n"), or nothing when it cannot be read.
std::optional<std::string> readSmallFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool writeSmallFile(const std::filesystem::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

}  // namespace

HostVirtualMemory::HostVirtualMemory(MemoryInfo* memory)
    : HostVirtualMemory(memory, "/proc/self/oom_score_adj")
{
}

HostVirtualMemory::HostVirtualMemory(MemoryInfo* memory, std::filesystem::path oomScoreFile)
    : m_memory(memory), m_oomScoreFile(std::move(oomScoreFile))
{
}

HostVirtualMemory::~HostVirtualMemory()
{
    for (const auto& [start, length] : m_blocks)
        munmap(start, length);
    if (m_recoveries > 0 && m_savedOomScore)
        writeSmallFile(m_oomScoreFile, *m_savedOomScore);
}

std::uint64_t HostVirtualMemory::safetyReserve(const MemoryFigures& figures)
{
    return std::max<std::uint64_t>(256 * kMiB, figures.totalPhys / 50);
}

std::uint64_t HostVirtualMemory::largestAdmitted(const MemoryFigures& figures)
{
    const std::uint64_t spare = figures.memAvailable + figures.availPageFile;
    const std::uint64_t reserve = safetyReserve(figures);
    return spare > reserve ? spare - reserve : 0;
}

bool HostVirtualMemory::admits(const MemoryFigures& figures, std::uint64_t size)
{
    return size > 0 && size <= largestAdmitted(figures);
}

bool HostVirtualMemory::queryFigures(MemoryFigures& out)
{
    MemoryInfo* memory = m_memory ? m_memory : machine().memory;
    return memory && memory->query(out);
}

std::uint64_t HostVirtualMemory::largestCommit()
{
    // Without figures there is no telling what the machine can back: nothing is safe.
    MemoryFigures now;
    return queryFigures(now) ? largestAdmitted(now) : 0;
}

void* HostVirtualMemory::commit(std::uint64_t size)
{
    MemoryFigures now;
    // Without figures there is no telling what the machine can back; refusing is the safe answer.
    if (!queryFigures(now) || !admits(now, size))
        return nullptr;

    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t length = roundUp(size, page);
    std::uint64_t alignment = page;
    if (length >= kHugePage) {
        // Whole, aligned huge pages: the kernel then backs the block with 2 MiB pages, and a write
        // over it costs one fault per 2 MiB instead of one per 4 KiB.
        length = roundUp(length, kHugePage);
        alignment = kHugePage;
    }
    if (length > std::numeric_limits<std::size_t>::max() - alignment)
        return nullptr;

    void* block = mapAligned(static_cast<std::size_t>(length), static_cast<std::size_t>(alignment));
    if (!block)
        return nullptr;
    if (alignment == kHugePage)
        madvise(block, length, MADV_HUGEPAGE);  // a hint only: without huge pages the block still works

    std::lock_guard guard(m_lock);
    m_blocks.emplace(block, static_cast<std::size_t>(length));
    return block;
}

bool HostVirtualMemory::release(void* block)
{
    std::size_t length = 0;
    {
        std::lock_guard guard(m_lock);
        auto it = m_blocks.find(block);
        if (it == m_blocks.end())
            return false;
        length = it->second;
        m_blocks.erase(it);
    }
    return munmap(block, length) == 0;
}

void HostVirtualMemory::beginRecovery()
{
    std::lock_guard guard(m_lock);
    if (m_recoveries++ > 0)
        return;
    // Raising one's own score needs no privilege; lowering it back to where it was does not either,
    // as long as it goes no lower than that.
    m_savedOomScore = readSmallFile(m_oomScoreFile);
    if (m_savedOomScore && !writeSmallFile(m_oomScoreFile, "1000"))
        m_savedOomScore.reset();
}

void HostVirtualMemory::endRecovery()
{
    std::lock_guard guard(m_lock);
    if (m_recoveries == 0 || --m_recoveries > 0)
        return;
    if (m_savedOomScore)
        writeSmallFile(m_oomScoreFile, *m_savedOomScore);
    m_savedOomScore.reset();
}

}  // namespace platform::host
