// The kernel32 virtual-memory subset: committing and releasing a whole block.
#pragma once

#include "win32/WinTypes.h"

// Reserves and commits a block of dwSize bytes anywhere in the address space (lpAddress must be NULL)
// and returns its address, zero-filled; NULL when the machine cannot back it, when dwSize is 0, or for
// anything but a read-write commit (flAllocationType MEM_COMMIT, optionally with MEM_RESERVE;
// flProtect PAGE_READWRITE, optionally with PAGE_NOCACHE). SIZE_T is 64 bits wide here, so blocks of
// 2 GB and more can be asked for.
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// Releases the whole block that VirtualAlloc returned: dwSize must be 0 and dwFreeType MEM_RELEASE.
// FALSE otherwise, or for an address that is not the start of a block.
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
// Not a Windows call: the largest dwSize that VirtualAlloc would commit at this moment, 0 when it would
// commit none. Windows tells a program its room to commit through the page-file figures; here those
// are the swap's, so the room is asked for directly. Memory moves on its own: a commit of exactly this
// much may still be refused.
SIZE_T GetLargestCommitSize();
// Not Windows calls: the bracket around a recovery. BeginMemoryRecovery() comes before its block is
// committed, EndMemoryRecovery() after the block is released, with how many of its bytes were written,
// so that the relay trace shows where the fill stopped. In between, should the machine run out of
// memory, this program is the one the system ends (see VirtualMemory::beginRecovery).
void BeginMemoryRecovery();
void EndMemoryRecovery(SIZE_T dwWritten);
