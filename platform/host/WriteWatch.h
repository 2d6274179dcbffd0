// Tells that files were written, by this process or any other, without looking at their times or sizes:
// a file rewritten in place at the same size within the same second is seen as well.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace platform::host {

// One inotify instance watching a few files for writes (IN_MODIFY: a write or a truncation). Opening
// and closing a file, or reading it, is not a write, so readers of the files wake nobody. The kernel
// queues the events as the writes happen; changed() only takes them off the queue, one non-blocking
// read when nothing happened.
//
// A watch is on a file (an inode), not on its name. A file that another is renamed over, or that is
// deleted, while a process still holds it open (as SQLite holds its database) is not gone: it shows as
// IN_ATTRIB only (its link count changed), which is no write, and the watch stays on it. The holder
// goes on reading that same file, so what was read from it stays true for that holder.
//
// inotify sees the writes made through this machine's kernel. A network file system (NFS, SMB) accepts
// the watch but never reports what other machines write, so the files must be on a local file system.
class WriteWatch {
public:
    // The watch on every one of `files`; null when any of them cannot be watched (no inotify instance
    // or watch left under the user's limits, a file system that refuses inotify, a missing file).
    // Nothing is left open then.
    static std::unique_ptr<WriteWatch> open(const std::vector<std::filesystem::path>& files);

    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // True when a watched file was written since the last call, or when the kernel dropped events
    // (its queue overflowed), or when the watch has stopped working (see armed()): whenever a write
    // may have been missed.
    bool changed();
    // False for good once a watched file has been moved away (IN_MOVE_SELF), or deleted with no process
    // holding it open any more (IN_DELETE_SELF), or the queue could not be read: the watch can no longer
    // vouch that nothing was written.
    bool armed() const { return m_armed; }

private:
    explicit WriteWatch(int fd) : m_fd(fd) {}

    int m_fd;
    bool m_armed = true;
};

}  // namespace platform::host
