// VirtualAlloc, VirtualFree, the room to commit and a recovery's bracket, forwarded to the machine's
// virtual-memory service.
#include "win32/Memory.h"

#include "Machine.h"
#include "services/VirtualMemory.h"
#include "win32/Trace.h"

namespace {

namespace trace = platform::trace;

// Only the block the recovery asks for is supported: a plain read-write commit. The cache attribute
// has no meaning for ordinary memory on the host and is accepted as given.
bool isReadWriteCommit(DWORD allocationType, DWORD protect)
{
    const bool commit = (allocationType & MEM_COMMIT) && (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) == 0;
    const bool readWrite = (protect & ~PAGE_NOCACHE) == PAGE_READWRITE;
    return commit && readWrite;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect)
{
    void* block = nullptr;
    auto* memory = platform::machine().virtualMemory;
    if (memory && !lpAddress && dwSize > 0 && isReadWriteCommit(flAllocationType, flProtect))
        block = memory->commit(dwSize);
    if (trace::enabled())
        trace::line("VirtualAlloc(" + trace::ptr(lpAddress) + ", " + std::to_string(dwSize) + ", " +
                    trace::hex(flAllocationType) + ", " + trace::hex(flProtect) + ") = " + trace::ptr(block));
    return block;
}

SIZE_T GetLargestCommitSize()
{
    auto* memory = platform::machine().virtualMemory;
    const SIZE_T result = memory ? memory->largestCommit() : 0;
    if (trace::enabled())
        trace::line("GetLargestCommitSize() = " + std::to_string(result));
    return result;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    BOOL result = FALSE;
    auto* memory = platform::machine().virtualMemory;
    if (memory && lpAddress && dwSize == 0 && dwFreeType == MEM_RELEASE)
        result = memory->release(lpAddress) ? TRUE : FALSE;
    if (trace::enabled())
        trace::line("VirtualFree(" + trace::ptr(lpAddress) + ", " + std::to_string(dwSize) + ", " +
                    trace::hex(dwFreeType) + ") = " + trace::dec(result));
    return result;
}

void BeginMemoryRecovery()
{
    if (auto* memory = platform::machine().virtualMemory)
        memory->beginRecovery();
    if (trace::enabled())
        trace::line("BeginMemoryRecovery()");
}

void EndMemoryRecovery(SIZE_T dwWritten)
{
    if (auto* memory = platform::machine().virtualMemory)
        memory->endRecovery();
    if (trace::enabled())
        trace::line("EndMemoryRecovery(" + std::to_string(dwWritten) + ")");
}
