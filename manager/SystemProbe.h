// TSystemProbe: a snapshot of the machine's figures for the Manager's About page: memory and page file,
// the free shares of the three resource heaps (Windows 95/98/Me), kernel and dial-up statistics, and
// the number of running processes. Each group is an object of its own that reads its figures when the
// probe refreshes. The probe can refresh on a timer of its own; the Manager switches it off and
// refreshes from its window's timer instead.
#pragma once

#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "win32/WinTypes.h"

#include <string>

// Memory in bytes, as the 32-bit memory status gives it.
class TMemory : public vcl::TPersistent {
  public:
    BYTE MemoryLoad = 0; // percent
    LONG PhysicalTotal = 0;
    LONG PhysicalFree = 0;
    LONG PageFileTotal = 0;
    LONG PageFileFree = 0;
    LONG VirtualTotal = 0;
    LONG VirtualFree = 0;
    LONG SwapFileSize = 0; // bytes of page file in use
    LONG SwapUsage = 0;    // percent of the page file in use, rounded up

    // Raises "Invalid floating point operation" (nothing of the page file free of nothing) or
    // "Floating point division by zero" when the page file's total is 0; the figures before
    // SwapUsage are set by then.
    void Refresh();
};

// The free shares of the resource heaps, in percent. Only Windows 95/98/Me have them; elsewhere they
// keep what they hold.
class TResources : public vcl::TPersistent {
  public:
    BYTE SystemResources = 0;
    BYTE GDIResources = 0;
    BYTE UserResources = 0;

    // Raises "Can't load USER.EXE!" or "Can't get address of GetFreeSystemResources!".
    void Refresh();
};

// The dynamic statistics of Windows 95/98/Me; -1 for a statistic the system does not keep. Where
// there are no dynamic statistics at all the figures keep what they hold.
class TKernel : public vcl::TPersistent {
  public:
    LONG CPUUsage = 0;
    LONG Threads = 0;
    LONG VMs = 0;

    // Raises the registry's "Invalid data type for '...'" for a value that is not 4 raw bytes.
    void Refresh();
};

class TDialUp : public vcl::TPersistent {
  public:
    LONG ConnectSpeed = 0;
    LONG BytesRecvd = 0;
    LONG BytesXmit = 0;
    LONG TotalBytesRecvd = 0;
    LONG TotalBytesXmit = 0;

    // As TKernel::Refresh.
    void Refresh();
};

// The number of running processes. Nothing reads more than the count, so no records are kept: the
// snapshot is counted and closed.
class TProcess : public vcl::TPersistent {
  public:
    LONG ProcessTotal = 0;

    void Refresh();
};

class TSystemProbe : public vcl::TComponent {
  public:
    explicit TSystemProbe(vcl::TComponent* AOwner);
    ~TSystemProbe() override;

    // Reads every group now: Resources, Memory, Kernel, DialUp, Process. An error ends the refresh at
    // once and passes to the caller: the later groups keep their figures, Status stays
    // "Refreshing..." and OnRefreshed is not called.
    void Refresh();

    LONG RefreshInterval() const { return FRefreshInterval; }
    // Only a change reaches the timer. An interval of 0 or less stops it.
    void SetRefreshInterval(LONG value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool value);

    std::string Status;     // "" before the first refresh, "Refreshing..." during one, "Ready" after
    LONG RefreshTime = -1;  // milliseconds the first completed refresh took; -1 before
    bool SmartRefresh = false; // the first refresh sets the interval to five times its duration
    vcl::TNotifyEvent OnRefreshed;

    TResources* Resources;
    TMemory* Memory;
    TKernel* Kernel;
    TDialUp* DialUp;
    TProcess* Process;

    // After the owner has set the properties: one refresh when AutoRefresh is on.
    void Loaded() override;

    // The probe's own timer (tests look at it).
    vcl::TTimer* RefreshTimer() const { return FTimer; }

  private:
    void TimerTick(vcl::TComponent* Sender);

    LONG FRefreshInterval = 0;
    bool FAutoRefresh = false;
    vcl::TTimer* FTimer;
};
