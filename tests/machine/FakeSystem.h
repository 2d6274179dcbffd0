// Fakes for the system figures: memory, the millisecond tick and the version. Tests set what the
// programs are to see.
#pragma once

#include "services/System.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace testing_machine {

class FakeMemoryInfo : public platform::MemoryInfo {
public:
    platform::MemoryFigures figures;
    bool fail = false;
    int queries = 0;
    // Called at each query (after counting it) before the answer, to change the figures as they are
    // read, in the middle of a recovery say.
    std::function<void()> onQuery;

    bool query(platform::MemoryFigures& out) override
    {
        ++queries;
        if (onQuery)
            onQuery();
        if (fail)
            return false;
        out = figures;
        return true;
    }
    // Total and free physical memory in megabytes; MemAvailable follows free.
    void setMegabytes(std::uint64_t totalMb, std::uint64_t freeMb)
    {
        figures.totalPhys = totalMb << 20;
        figures.availPhys = freeMb << 20;
        figures.memAvailable = freeMb << 20;
    }
};

class FakeClock : public platform::Clock {
public:
    DWORD now = 1000000;
    DWORD tickCount() override { return now; }
    void advance(DWORD ms) { now += ms; }  // wraps as the real counter does
};

class FakeSystemVersion : public platform::SystemVersion {
public:
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    DWORD major = 5, minor = 1, build = 2600;
    std::set<std::string> missingExports;  // kernel32 without these, as a system that lacks them

    bool hasExport(const char* name) override { return !missingExports.count(name); }

    void version(OSVERSIONINFOA& info) override
    {
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwBuildNumber = build;
        info.dwPlatformId = platformId;
        std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
    }
    void setWindows98()
    {
        platformId = VER_PLATFORM_WIN32_WINDOWS;
        major = 4;
        minor = 10;
        build = 1998;
    }
};

}  // namespace testing_machine
