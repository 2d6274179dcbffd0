// The running processes, for the process snapshot of the toolhelp calls.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <vector>

namespace platform {

// What the system knows of one process. Figures the system has no notion of are 0.
struct ProcessRecord {
    DWORD id = 0;
    DWORD parentId = 0;
    DWORD threads = 0;
    LONG basePriority = 0;  // the platform's scale: 4 idle, 8 normal, 13 high
    std::string exeFile;    // the program's name
};

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // The ids of the processes running now, ascending. False when the list cannot be read (the
    // vector is then left empty).
    virtual bool ids(std::vector<DWORD>& out) = 0;
    // The record of process `id`; false when it has ended meanwhile or cannot be read.
    virtual bool describe(DWORD id, ProcessRecord& record) = 0;
};

}  // namespace platform
