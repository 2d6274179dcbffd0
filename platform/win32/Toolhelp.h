// The toolhelp process snapshot (kernel32): a list of the running processes taken at one moment and
// walked record by record.
#pragma once

#include "win32/Power.h"  // HANDLE, CloseHandle
#include "win32/WinTypes.h"

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
#define INVALID_HANDLE_VALUE reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1))

// One process, in the 32-bit layout of 296 bytes: the caller sets dwSize before the walk.
struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    char szExeFile[MAX_PATH];
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;
static_assert(sizeof(PROCESSENTRY32) == 296);

// A snapshot of the processes running now (TH32CS_SNAPPROCESS; other kinds give a snapshot without
// processes); th32ProcessID is ignored for processes. INVALID_HANDLE_VALUE when the machine has no
// process list or it cannot be read. The snapshot stays open until CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// The first / next process of the snapshot into *lppe. FALSE at the end, for a handle that is no open
// snapshot, or when lppe->dwSize is smaller than the record. A process that ended after the snapshot
// was taken is passed over.
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
// This layer's own: the number of processes in the snapshot, without reading each one. FALSE for a
// handle that is no open snapshot or a null pointer.
BOOL Toolhelp32CountProcesses(HANDLE hSnapshot, LPDWORD lpCount);

namespace platform {
// Closes `handle` when it is an open snapshot (CloseHandle asks this first); false otherwise.
bool closeSnapshot(HANDLE handle);
// How many snapshots are open now (a snapshot never closed is a leak).
int openSnapshotCount();
}  // namespace platform
