// The millisecond tick of the host.
#pragma once

#include "services/System.h"

namespace platform::host {

// CLOCK_MONOTONIC in milliseconds, cut to 32 bits: it wraps after 49.7 days, as the tick count does,
// and never jumps when the wall clock is set.
class HostClock : public Clock {
public:
    DWORD tickCount() override;
};

}  // namespace platform::host
