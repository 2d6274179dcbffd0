// inotify behind WriteWatch.
#include "host/WriteWatch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::host {

std::unique_ptr<WriteWatch> WriteWatch::open(const std::vector<std::filesystem::path>& files)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<WriteWatch> watch(new WriteWatch(fd));
    // The file itself, not its folder: a folder watch would also wake on every other file there. A
    // symbolic link is followed, so the file that is written is the one watched.
    for (const auto& file : files)
        if (::inotify_add_watch(fd, file.c_str(), IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF) < 0)
            return nullptr;
    return watch;
}

WriteWatch::~WriteWatch() { ::close(m_fd); }

bool WriteWatch::changed()
{
    if (!m_armed)
        return true;
    bool written = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return written;
        if (n <= 0) {
            m_armed = false;
            return true;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // A file gone or moved away is no longer the one a writer writes to by name; a watch the
            // kernel removed (IN_IGNORED) no longer reports anything.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                m_armed = false;
            written = true;  // IN_MODIFY, IN_Q_OVERFLOW, or one of the above
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace platform::host
