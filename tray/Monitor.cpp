#include "tray/Monitor.h"

#include <cmath>

namespace tray {

std::int32_t AmountPlusFree(double amount, WORD freeRam)
{
    // Amounts beyond what 32 bits hold saturate rather than wrap; the commit refuses them anyway.
    const double sum = std::trunc(amount) + freeRam;
    if (!(sum > INT32_MIN))
        return INT32_MIN;
    if (sum >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(sum);
}

namespace {

// Starts the hold on its first quiet tick; true once it has lasted long enough, clearing it.
bool HoldCompleted(MonitorState& s, DWORD now)
{
    if (s.QuietSince == 0)
        s.QuietSince = now;
    if (static_cast<DWORD>(now - s.QuietSince) >= QuietHoldMs) {
        s.QuietSince = 0;
        return true;
    }
    return false;
}

void LowMemoryBranch(MonitorState& s, DWORD now, const std::function<void(std::int32_t)>& defragmem)
{
    if (s.CpuLoad < s.CpuThreshold && s.CpuCheckOff == 0) {
        if (HoldCompleted(s, now))
            defragmem(s.TargetFreeRAM);
    } else if (s.CpuCheckOff == 1) {
        // Without the processor check there is no hold: recover on the tick that finds memory low.
        s.QuietSince = 0;
        if (s.FreeRAM > (s.MinimumFreeRAM >> 2))
            defragmem(s.TargetFreeRAM);
        else
            defragmem((static_cast<std::int32_t>(s.TargetFreeRAM) - static_cast<std::int32_t>(s.MinimumFreeRAM)) / 2);
    }
    // A busy processor with the check on leaves a running hold alone: busy ticks neither reset nor
    // extend it.
}

// The period, once elapsed, stays open across ticks until its recovery has run or the processor is
// found busy, so that a quiet machine recovers once per period (plus the hold) rather than at every
// second expiry.
void PeriodicBranch(MonitorState& s, DWORD now, const std::function<void(std::int32_t)>& defragmem)
{
    if (s.PeriodStart == 0 && s.RecoveryState == 1)
        s.PeriodStart = now;
    const double elapsedMs = static_cast<DWORD>(now - s.PeriodStart);
    if (elapsedMs < s.PeriodMs)
        return;
    if (!(s.FreeRAM > s.MinimumFreeRAM && s.RecoveryState == 1 && s.PeriodicAmount > 0)) {
        s.PeriodStart = 0;
        return;
    }
    if (s.CpuLoad < s.CpuThreshold || s.CpuCheckOff == 1) {
        if (HoldCompleted(s, now))
            defragmem(AmountPlusFree(s.PeriodicAmount, s.FreeRAM));
    } else {
        s.QuietSince = 0;
        s.PeriodStart = 0;
    }
}

}  // namespace

void DecideRecovery(MonitorState& s, DWORD now, const std::function<void(std::int32_t)>& defragmem)
{
    const bool low = s.FreeRAM < s.MinimumFreeRAM && s.FreeRAM < s.TargetFreeRAM && s.RecoveryState == 1;
    if (low)
        LowMemoryBranch(s, now, defragmem);
    else
        PeriodicBranch(s, now, defragmem);
}

}  // namespace tray
