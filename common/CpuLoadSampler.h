// CpuLoadSampler: how busy the processor is, as a fraction (1.0 = fully busy), built into both
// programs. Windows 95/98/Me report it as a percentage through the dynamic statistics under
// HKEY_DYN_DATA; the NT family gives each processor's idle time in its performance data, and the load
// is worked out between the last two samples. The family is chosen once, at module start.
//
// The state is per process and the functions are for the user-interface thread only. Failures raise
// vcl::Exception with the messages below; the callers catch them and use a load of 0.
#pragma once

// Module start, run by the program's entry before any form exists (and by tests, again for each
// case): resets every piece of state and reads the version. Raises "Can't get the Windows version".
// The functions below run it themselves if the entry has not.
void CpuLoadSamplerStart();
// Module end, run at program exit: StopCpuStatistics, then the buffer is released.
void CpuLoadSamplerEnd();

// Reads one sample. On 9x the first one starts the statistic: "Unable to start performance
// monitoring" when "PerfStats\StartStat" cannot be opened, "Unable to read performance data" when
// "PerfStats\StatData" cannot; either way the next sample tries the whole start again. On NT:
// "Unable to locate the \"Processor\" performance object" and "Unable to locate the \"% of CPU usage\"
// performance counter" when the block lacks them.
void TakeCpuSample();

// The load of processor `index` (0-based) over the time between the last two samples; 0.0 when both
// carry the same time stamp. Not clamped to 0..1. Raises "CPU index out of bounds" for an index the
// data does not have (9x: anything but 0; NT: outside the processors of the first sample, or a
// processor that the latest block, or the one before it, did not carry).
double ProcessorLoad(int index);

// 9x: stops the statistic and closes the data key, when it was started. Nothing on NT.
void StopCpuStatistics();
