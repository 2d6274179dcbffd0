// Figures of the running system: memory, the millisecond tick, the version and its exports.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>

namespace platform {

// Memory in bytes, 64-bit. `availPhys` is free pages (MemFree): the disk cache counts as used, as on
// the systems the programs were written for. `memAvailable` is what the kernel could hand out without
// swapping (MemAvailable), used only to decide whether a commit can be backed.
struct MemoryFigures {
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t memAvailable = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availPageFile = 0;
};

class MemoryInfo {
public:
    virtual ~MemoryInfo() = default;
    // False when the figures cannot be read (the struct is then left as it was).
    virtual bool query(MemoryFigures& figures) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since system start, 32 bits, wrapping.
    virtual DWORD tickCount() = 0;
};

class SystemVersion {
public:
    virtual ~SystemVersion() = default;
    // Fills every field but dwOSVersionInfoSize.
    virtual void version(OSVERSIONINFOA& info) = 0;
    // Whether this system's kernel32 has the export `name` (looked up by name). Systems differ in the
    // exports they have; a machine that says nothing has every one the layer knows.
    virtual bool hasExport(const char* name)
    {
        (void)name;
        return true;
    }
};

}  // namespace platform
