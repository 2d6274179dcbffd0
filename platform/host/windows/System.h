// The running Windows system's figures: memory as Windows reports it, its tick, its version.
#pragma once

#include "services/System.h"

#include <filesystem>

namespace platform::host {

// GlobalMemoryStatusEx. Free memory is what Windows counts as available physical memory (its standby
// list included); the page file figures are the commit limit and what is left of it.
//
// Given a meminfo file instead (a test's or a demonstration's machine, as PELMORA_PROC gives one on
// Linux), its figures, read anew on each query, in Windows' sense: the commit limit is the memory and
// the swap together, what is left of it the available memory and the free swap. Under Wine, which
// admits commits up to the whole memory, that keeps the recoveries of such a machine as small as its
// file says.
class WindowsMemoryInfo : public MemoryInfo {
public:
    explicit WindowsMemoryInfo(std::filesystem::path meminfo = {});

    // $PELMORA_PROC\meminfo when PELMORA_PROC is set, else nothing (Windows' own figures).
    static std::filesystem::path fixedFigures();

    bool query(MemoryFigures& figures) override;

private:
    std::filesystem::path m_meminfo;
};

class WindowsClock : public Clock {
public:
    DWORD tickCount() override;
};

// GetVersionExA as Windows reports it (a program without a manifest is told it runs on Windows 8 at
// most), and kernel32's own exports.
class WindowsVersion : public SystemVersion {
public:
    void version(OSVERSIONINFOA& info) override;
    bool hasExport(const char* name) override;
};

}  // namespace platform::host
