// The running Windows system's figures: memory as Windows reports it, its tick, its version.
#pragma once

#include "services/System.h"

namespace platform::host {

// GlobalMemoryStatusEx. Free memory is what Windows counts as available physical memory (its standby
// list included); the page file figures are the commit limit and what is left of it.
class WindowsMemoryInfo : public MemoryInfo {
public:
    bool query(MemoryFigures& figures) override;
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
