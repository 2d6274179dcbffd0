/*
 * Answers process queries from a fresh system snapshot on each call and keeps nothing between
 * calls, so an id that ids returned may be gone by the time describe looks for it.
 */
#include "host/windows/ProcessList.h"

#include "bridge/Process.h"

#include <algorithm>

namespace platform::host {

bool WindowsProcessList::ids(std::vector<DWORD>& out)
{
    out.clear();
    std::vector<bridge::ProcessEntry> entries;
    if (!bridge::processSnapshot(entries))
        return false;
    for (const auto& e : entries)
        out.push_back(e.id);
    // Callers get ascending ids whatever order the snapshot had.
    std::sort(out.begin(), out.end());
    return true;
}

bool WindowsProcessList::describe(DWORD id, ProcessRecord& record)
{
    std::vector<bridge::ProcessEntry> entries;
    if (!bridge::processSnapshot(entries))
        return false;
    for (const auto& e : entries) {
        if (e.id == id) {
            record = {e.id, e.parentId, e.threads, e.basePriority, e.exeFile};
            return true;
        }
    }
    return false;
}

}  // namespace platform::host
