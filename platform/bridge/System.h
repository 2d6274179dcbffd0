// The running system's figures: memory, commit, the tick, the version, the exports of kernel32 and
// the processors' times.
#pragma once

#include <cstdint>
#include <string>

namespace platform::bridge {

// GlobalMemoryStatusEx, in bytes. The page file figures are the commit limit and what is left of it.
struct MemoryStatus {
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availPageFile = 0;
};
bool memoryStatus(MemoryStatus& status);

// VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); null when Windows refuses.
void* commitMemory(std::uint64_t size);
// VirtualFree(block, 0, MEM_RELEASE).
bool releaseMemory(void* block);

std::uint32_t tickCount();

// GetVersionExA as Windows reports it.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t platformId = 0;
    std::string servicePack;
};
bool version(Version& out);
// Whether kernel32 exports `name`.
bool kernelExports(const char* name);

// GetSystemTimes, in 100 ns units; kernel time includes idle time, as Windows counts it.
bool systemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user);
// The logical processors (GetSystemInfo), the current time as a FILETIME and in the performance
// counter's units, and the computer's name.
std::uint32_t processorCount();
std::uint64_t systemTimeAsFileTime();
std::uint64_t performanceCounter();
std::uint64_t performanceFrequency();
std::string computerName();

}  // namespace platform::bridge
