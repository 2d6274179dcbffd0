// The running processes on Windows: a Toolhelp snapshot.
#pragma once

#include "services/ProcessList.h"

namespace platform::host {

class WindowsProcessList : public ProcessList {
public:
    bool ids(std::vector<DWORD>& out) override;
    bool describe(DWORD id, ProcessRecord& record) override;
};

}  // namespace platform::host
