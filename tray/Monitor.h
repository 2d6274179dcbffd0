// The tray monitor's run-time state and the decision part of its one-second tick: whether to recover
// memory now, and how much. The decision reads only these fields and the tick count, and acts only
// through the recovery it is given, so it can be driven by recorded samples.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tray {

// 16-bit fields are unsigned and compared as such; tick counts are 32-bit and subtracted as unsigned,
// so the differences stay right when the counter wraps.
struct MonitorState {
    std::string InstallDir;
    WORD TotalRamMB = 0;
    WORD FreeRAM = 0;
    WORD TargetFreeRAM = 0;
    WORD MinimumFreeRAM = 0;
    double PeriodicAmount = 0;
    double PeriodMinutes = 0;
    double PeriodMs = 0;
    double CpuThreshold = 0;
    double MenuAmount1 = 0, MenuAmount2 = 0, MenuAmount3 = 0;
    WORD ClearClipboardFlag = 0;
    WORD LevelIcon = 0;
    WORD RecoveryState = 0;
    WORD PlaySoundFlag = 0;
    std::string SoundFile;
    WORD CpuCheckOff = 0;
    double CpuLoad = 0;
    DWORD PeriodStart = 0;  // 0: no period running
    DWORD QuietSince = 0;   // 0: no quiet-processor hold running
};

// How long the processor must have been quiet before an automatic recovery.
inline constexpr DWORD QuietHoldMs = 3000;

// Steps 4 to 6 of the tick: the low-memory branch or the periodic branch, each gated by the
// quiet-processor hold. `now` is the tick count of this tick; `defragmem` runs a recovery of the given
// megabytes (and, like every recovery, sets PeriodStart to 0).
void DecideRecovery(MonitorState& s, DWORD now, const std::function<void(std::int32_t)>& defragmem);

// trunc(amount) + FreeRAM as a signed 32-bit number: the periodic and the manual amounts.
std::int32_t AmountPlusFree(double amount, WORD freeRam);

}  // namespace tray
