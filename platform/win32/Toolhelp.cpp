// The process snapshot on the machine's process list. Taking a snapshot lists the ids only; each
// record is read as the walk reaches it, so a snapshot that is only counted costs one listing.
#include "win32/Toolhelp.h"

#include "Machine.h"
#include "services/ProcessList.h"
#include "win32/Trace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

namespace trace = platform::trace;

// One walk over a fixed list of ids. Records are not stored, so the details reflect the moment of
// the step, not of the snapshot.
struct Snapshot {
    std::vector<DWORD> ids;
    // Index of the first id not yet tried.
    std::size_t next = 0;
};

// The open snapshots; a handle is the address of its snapshot.
std::set<Snapshot*>& openSnapshots()
{
    static std::set<Snapshot*> snapshots;
    return snapshots;
}

// The handle is only compared with the set's addresses and not dereferenced, so NULL or
// INVALID_HANDLE_VALUE simply yields nullptr.
Snapshot* snapshotOf(HANDLE handle)
{
    auto* s = static_cast<Snapshot*>(handle);
    return openSnapshots().count(s) ? s : nullptr;
}

// Fills *lppe with the snapshot's next process that still runs.
BOOL walk(Snapshot& s, LPPROCESSENTRY32 lppe)
{
    auto* list = platform::machine().processList;
    while (list && s.next < s.ids.size()) {
        platform::ProcessRecord record;
        // next advances even when describe fails, so a vanished process is not retried. With ids
        // {4, 9, 12} and 9 gone, the second step returns 12 and leaves next at 3.
        if (!list->describe(s.ids[s.next++], record))
            continue;
        // The caller's dwSize must survive the clearing, or the following step would find 0 there
        // and refuse the record.
        const DWORD size = lppe->dwSize;
        std::memset(lppe, 0, sizeof *lppe);
        lppe->dwSize = size;
        lppe->th32ProcessID = record.id;
        lppe->cntThreads = record.threads;
        lppe->th32ParentProcessID = record.parentId;
        lppe->pcPriClassBase = record.basePriority;
        // At most 259 of the 260 bytes are copied; the memset has left a zero behind them, which
        // ends the name.
        const std::size_t n = std::min(record.exeFile.size(), sizeof lppe->szExeFile - 1);
        std::memcpy(lppe->szExeFile, record.exeFile.data(), n);
        return TRUE;
    }
    return FALSE;
}

// Shared body of Process32First and Process32Next. The rewind comes after the checks, so a refused
// first call does not move the walk.
BOOL step(const char* name, HANDLE hSnapshot, LPPROCESSENTRY32 lppe, bool first)
{
    BOOL result = FALSE;
    Snapshot* s = snapshotOf(hSnapshot);
    if (s && lppe && lppe->dwSize >= sizeof(PROCESSENTRY32)) {
        if (first)
            s->next = 0;
        result = walk(*s, lppe);
    }
    if (trace::enabled())
        trace::line(std::string(name) + "(" + trace::ptr(hSnapshot) + ", " + trace::ptr(lppe) + ") = " +
                    trace::dec(result));
    return result;
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID)
{
    HANDLE result = INVALID_HANDLE_VALUE;
    if (auto* list = platform::machine().processList) {
        auto snapshot = std::make_unique<Snapshot>();
        // Without the process flag no listing is made and the snapshot is valid but empty. If the
        // listing fails, the unique_ptr frees the snapshot and the invalid handle is returned.
        if (!(dwFlags & TH32CS_SNAPPROCESS) || list->ids(snapshot->ids)) {
            result = snapshot.get();
            // From here the snapshot lives until closeSnapshot deletes it.
            openSnapshots().insert(snapshot.release());
        }
    }
    if (trace::enabled())
        trace::line("CreateToolhelp32Snapshot(" + trace::hex(dwFlags) + ", " + trace::dec(th32ProcessID) + ") = " +
                    trace::ptr(result));
    return result;
}

BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe)
{
    return step("Process32First", hSnapshot, lppe, true);
}

BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe)
{
    return step("Process32Next", hSnapshot, lppe, false);
}

BOOL Toolhelp32CountProcesses(HANDLE hSnapshot, LPDWORD lpCount)
{
    BOOL result = FALSE;
    // Counts the listed ids, so a walk may return fewer when processes have ended since.
    if (Snapshot* s = snapshotOf(hSnapshot); s && lpCount) {
        *lpCount = static_cast<DWORD>(s->ids.size());
        result = TRUE;
    }
    if (trace::enabled())
        trace::line("Toolhelp32CountProcesses(" + trace::ptr(hSnapshot) + ", " + trace::ptr(lpCount) + ") = " +
                    trace::dec(result));
    return result;
}

namespace platform {

bool closeSnapshot(HANDLE handle)
{
    Snapshot* s = snapshotOf(handle);
    if (!s)
        return false;
    // Taken out of the set before it is freed, so the set holds no pointer to a deleted snapshot.
    openSnapshots().erase(s);
    delete s;
    return true;
}

int openSnapshotCount()
{
    return static_cast<int>(openSnapshots().size());
}

}  // namespace platform
