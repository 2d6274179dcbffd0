// The version the host reports: the NT family.
#pragma once

#include "services/System.h"

namespace platform::host {

// NT 5.1, build 2600, no service pack text. The programs look only at the platform id, which sends
// them down their NT paths (performance data for the processor load). The number is fixed rather than
// taken from the Linux kernel's release, which would read as an unrelated Windows version and differ
// from machine to machine; 5.1 is the NT release of the programs' own era, and its memory status
// saturates figures above 4 GB just as ours does.
class HostVersion : public SystemVersion {
public:
    void version(OSVERSIONINFOA& info) override;
};

}  // namespace platform::host
