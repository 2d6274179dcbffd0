// The figures a real Manager started by a test reads instead of /proc: a 64 MB machine without swap and
// a quiet processor, whatever machine the test runs on.
#pragma once

#include <filesystem>
#include <fstream>

inline void writeSmallMachine(const std::filesystem::path& proc)
{
    std::filesystem::create_directories(proc);
    std::ofstream(proc / "meminfo") << "MemTotal:          65536 kB\n"
                                       "MemFree:           32768 kB\n"
                                       "MemAvailable:      40000 kB\n"
                                       "SwapTotal:             0 kB\n"
                                       "SwapFree:              0 kB\n";
    std::ofstream(proc / "stat") << "cpu  100 0 100 800 0 0 0 0 0 0\n"
                                    "cpu0 100 0 100 800 0 0 0 0 0 0\n";
}
