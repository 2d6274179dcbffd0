/*
 * Starts programs and lists the running ones. Both functions close the system handles they get
 * before returning, so callers receive plain values and have nothing to release.
 */
#include <windows.h>

#include <tlhelp32.h>

#include "bridge/Process.h"

namespace platform::bridge {

bool startProcess(const std::filesystem::path& program, const std::wstring& commandLine,
                  const std::filesystem::path& workingDir, std::uint32_t& error)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;  // CreateProcessW may write into it
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info)) {
        error = GetLastError();
        return false;
    }
    // Closing the handles does not end the new process; it runs on by itself, and nothing here
    // waits for it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

bool processSnapshot(std::vector<ProcessEntry>& out)
{
    // Cleared first, so a failed snapshot leaves an empty list and not the previous one.
    out.clear();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        out.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.cntThreads,
                       static_cast<std::int32_t>(entry.pcPriClassBase), entry.szExeFile});
    CloseHandle(snapshot);
    return true;
}

}  // namespace platform::bridge
