// The system probe's readers. The routines that only some systems have (the 16-bit thunks, the process
// snapshot) are looked up in kernel32 at run time, so the probe runs wherever kernel32 lacks them.
#include "manager/SystemProbe.h"

#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "win32/Kernel.h"
#include "win32/Module.h"
#include "win32/Toolhelp.h"
#include "win32/Win16.h"

#include <cstdint>
#include <utility>

namespace {

HMODULE kernel32()
{
    return GetModuleHandleA("kernel32.dll");
}

template <class Proc>
Proc kernelExport(LPCSTR name)
{
    return reinterpret_cast<Proc>(GetProcAddress(kernel32(), name));
}

// One 4-byte statistic per figure from "PerfStats\StatData"; a statistic the system does not keep
// gives -1. Without the key (every system but Windows 95/98/Me) the figures keep what they hold.
void readStatistics(std::initializer_list<std::pair<const char*, LONG*>> figures)
{
    vcl::TRegistry reg;
    reg.RootKey = HKEY_DYN_DATA;
    if (!reg.OpenKey("PerfStats\\StatData", false))
        return;
    for (const auto& [name, figure] : figures) {
        if (reg.ValueExists(name)) {
            // A shorter value fills the low bytes; the rest stay 0.
            BYTE data[4] = {};
            reg.ReadBinaryData(name, data, sizeof data);
            *figure = static_cast<LONG>(static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
                                        static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24);
        } else {
            *figure = -1;
        }
    }
    reg.CloseKey();
}

} // namespace

// --- The groups ------------------------------------------------------------------------------------

void TMemory::Refresh()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    MemoryLoad = static_cast<BYTE>(status.dwMemoryLoad);
    PhysicalTotal = static_cast<LONG>(status.dwTotalPhys);
    PhysicalFree = static_cast<LONG>(status.dwAvailPhys);
    VirtualTotal = static_cast<LONG>(status.dwTotalVirtual);
    VirtualFree = static_cast<LONG>(status.dwAvailVirtual);
    PageFileTotal = static_cast<LONG>(status.dwTotalPageFile);
    PageFileFree = static_cast<LONG>(status.dwAvailPageFile);
    SwapFileSize = static_cast<LONG>(status.dwTotalPageFile - status.dwAvailPageFile);
    // The share in use, rounded up: 100 less the free share truncated. Worked in whole numbers, where
    // a floating-point quotient would land just below an exact share (29 % free giving 72 in use).
    if (status.dwTotalPageFile == 0)
        throw vcl::Exception(status.dwAvailPageFile == 0 ? "Invalid floating point operation"
                                                         : "Floating point division by zero");
    const std::uint64_t freeShare = std::uint64_t{status.dwAvailPageFile} * 100 / status.dwTotalPageFile;
    SwapUsage = static_cast<LONG>(100 - static_cast<std::int64_t>(freeShare));
}

void TResources::Refresh()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return;

    const auto loadLibrary16 = kernelExport<LOADLIBRARY16PROC>(MAKEINTRESOURCEA(35));
    const auto freeLibrary16 = kernelExport<FREELIBRARY16PROC>(MAKEINTRESOURCEA(36));
    const auto getProcAddress16 = kernelExport<GETPROCADDRESS16PROC>(MAKEINTRESOURCEA(37));
    const auto thunk = kernelExport<QT_THUNKPROC>("QT_Thunk");

    const HINSTANCE16 user = loadLibrary16 ? loadLibrary16("user.exe") : 0;
    if (user < 32)
        throw vcl::Exception("Can't load USER.EXE!");
    // USER stays resident whatever this reference does; dropping it at once leaves nothing to undo
    // when the look-up fails.
    if (freeLibrary16)
        freeLibrary16(user);
    const SEGPTR routine = getProcAddress16 ? getProcAddress16(user, "GetFreeSystemResources") : 0;
    if (routine == 0 || !thunk)
        throw vcl::Exception("Can't get address of GetFreeSystemResources!");
    SystemResources = static_cast<BYTE>(thunk(routine, 0));
    GDIResources = static_cast<BYTE>(thunk(routine, 1));
    UserResources = static_cast<BYTE>(thunk(routine, 2));
}

void TKernel::Refresh()
{
    readStatistics({{"KERNEL\\CPUUsage", &CPUUsage}, {"KERNEL\\Threads", &Threads}, {"KERNEL\\VMs", &VMs}});
}

void TDialUp::Refresh()
{
    readStatistics({{"Dial-Up Adapter\\ConnectSpeed", &ConnectSpeed},
                    {"Dial-Up Adapter\\BytesRecvd", &BytesRecvd},
                    {"Dial-Up Adapter\\BytesXmit", &BytesXmit},
                    {"Dial-Up Adapter\\TotalBytesRecvd", &TotalBytesRecvd},
                    {"Dial-Up Adapter\\TotalBytesXmit", &TotalBytesXmit}});
}

void TProcess::Refresh()
{
    using SnapshotProc = HANDLE (*)(DWORD, DWORD);
    using CountProc = BOOL (*)(HANDLE, LPDWORD);
    using WalkProc = BOOL (*)(HANDLE, LPPROCESSENTRY32);
    const auto createSnapshot = kernelExport<SnapshotProc>("CreateToolhelp32Snapshot");
    const auto countProcesses = kernelExport<CountProc>("Toolhelp32CountProcesses");

    DWORD total = 0;
    const HANDLE snapshot = createSnapshot ? createSnapshot(TH32CS_SNAPPROCESS, 0) : nullptr;
    if (snapshot && snapshot != INVALID_HANDLE_VALUE) {
        if (countProcesses) {
            countProcesses(snapshot, &total);
        } else {
            // A kernel32 without the count: the snapshot's records walked one by one.
            const auto first = kernelExport<WalkProc>("Process32First");
            const auto next = kernelExport<WalkProc>("Process32Next");
            PROCESSENTRY32 entry{};
            entry.dwSize = sizeof entry;
            if (first && next)
                for (BOOL more = first(snapshot, &entry); more; more = next(snapshot, &entry))
                    ++total;
        }
        CloseHandle(snapshot);
    }
    ProcessTotal = static_cast<LONG>(total);
}

// --- The probe -------------------------------------------------------------------------------------

TSystemProbe::TSystemProbe(vcl::TComponent* AOwner) : vcl::TComponent(AOwner)
{
    DialUp = new TDialUp;
    Resources = new TResources;
    Memory = new TMemory;
    Kernel = new TKernel;
    Process = new TProcess;
    RefreshTime = -1;
    FTimer = new vcl::TTimer(this);
    FTimer->OnTimer = [this](vcl::TComponent* sender) { TimerTick(sender); };
    FRefreshInterval = 5000;
    FTimer->SetInterval(5000);
    SetAutoRefresh(true);
}

TSystemProbe::~TSystemProbe()
{
    delete Process;
    delete FTimer;
    delete Resources;
    delete Memory;
    delete Kernel;
    delete DialUp;
}

void TSystemProbe::SetRefreshInterval(LONG value)
{
    if (value == FRefreshInterval)
        return;
    FRefreshInterval = value;
    FTimer->SetInterval(value > 0 ? static_cast<unsigned>(value) : 0);
}

void TSystemProbe::SetAutoRefresh(bool value)
{
    if (value == FAutoRefresh)
        return;
    FAutoRefresh = value;
    FTimer->SetEnabled(value);
}

void TSystemProbe::Loaded()
{
    vcl::TComponent::Loaded();
    if (FAutoRefresh)
        Refresh();
}

void TSystemProbe::TimerTick(vcl::TComponent*)
{
    Refresh();
}

// There is no form designer here, so the probe is never in its design state.
void TSystemProbe::Refresh()
{
    Status = "Refreshing...";
    const DWORD start = GetTickCount();
    Resources->Refresh();
    Memory->Refresh();
    Kernel->Refresh();
    DialUp->Refresh();
    Process->Refresh();
    if (RefreshTime == -1) {
        // The tick counter wraps; the unsigned difference is right across the wrap.
        RefreshTime = static_cast<LONG>(GetTickCount() - start);
        if (SmartRefresh)
            SetRefreshInterval(5 * RefreshTime);
    }
    Status = "Ready";
    if (OnRefreshed)
        OnRefreshed(this);
}
