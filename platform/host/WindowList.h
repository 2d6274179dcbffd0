// Top-level windows registered as small files in the prefix's run folder, each held under a lock by
// the process that owns the window, so a registration dies with its process.
#pragma once

#include "services/WindowList.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace platform::host {

// runDir/windows/<handle in hex> holds the class name, a NUL and the caption. Its process keeps the
// file open with an exclusive flock for as long as the window lives. flock belongs to the open file,
// not to the process: a lookup opens the file afresh, and its attempt at a shared lock fails while
// any owner, this process included, holds the window; a lock that can be taken means the owner is
// gone (even by SIGKILL), and the lookup deletes the file. A file is written and locked under a
// hidden name first and only then linked into place, so no lookup ever sees a registration that is
// not yet locked. Handles are the owner's process id and a counter: non-null and the same in every
// process that finds the window.
class HostWindowList : public WindowList {
public:
    explicit HostWindowList(std::filesystem::path runDir);
    ~HostWindowList() override;
    HostWindowList(const HostWindowList&) = delete;
    HostWindowList& operator=(const HostWindowList&) = delete;

    HWND add(std::string_view className, std::string_view caption) override;
    void setCaption(HWND window, std::string_view caption) override;
    void remove(HWND window) override;
    HWND find(std::string_view className, std::string_view caption) override;

private:
    struct Entry {
        int fd = -1;
        std::string className;
    };
    // Writes and locks a new file under a hidden name; its descriptor, or -1.
    int prepare(std::string_view className, std::string_view caption, std::filesystem::path& temp);
    std::filesystem::path fileOf(std::uintptr_t handle) const;

    std::filesystem::path m_dir;
    std::mutex m_lock;
    std::map<std::uintptr_t, Entry> m_own;
    std::uint32_t m_next = 1;
};

}  // namespace platform::host
