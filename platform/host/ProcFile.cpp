/*
 * Holds one descriptor open and reads with pread at offset 0, so repeated reads need no seek.
 * Outside /proc, a read first compares the path's device and inode with those recorded at open; a
 * mismatch closes the descriptor, and the same call reopens the path.
 */
#include "host/ProcFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {

ProcFile::ProcFile(std::filesystem::path procDir, const char* name)
    : m_path(procDir / name), m_checkReplaced(procDir.lexically_normal() != "/proc" &&
                                              procDir.lexically_normal() != "/proc/")
{
    open();
}

ProcFile::~ProcFile()
{
    close();
}

bool ProcFile::open()
{
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st;
    // Taken from the descriptor, not the path, so the recorded identity is that of the opened file
    // even if a rename comes in between.
    if (m_checkReplaced && ::fstat(m_fd, &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    return true;
}

void ProcFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes the next read reopen and keeps the destructor from closing the number twice.
    m_fd = -1;
}

ssize_t ProcFile::readFromStart(char* buffer, std::size_t size)
{
    if (m_fd >= 0 && m_checkReplaced) {
        // Replaced (another inode) or removed: the open descriptor holds figures nobody writes any more.
        struct stat st;
        if (::stat(m_path.c_str(), &st) != 0 || st.st_ino != m_inode || st.st_dev != m_device)
            close();
    }
    if (m_fd < 0 && !open())
        return -1;
    ssize_t n;
    do {
        n = ::pread(m_fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

void ProcFile::reportOnce(const std::string& why)
{
    if (m_reported)
        return;
    m_reported = true;
    // With `why` empty, errno must still be the failed read's.
    const std::string reason = why.empty() ? std::string(std::strerror(errno)) : why;
    std::fprintf(stderr, "%s: cannot take figures from %s%s: %s\n", program_invocation_short_name, m_path.c_str(),
                 m_checkReplaced ? " (PELMORA_PROC)" : "", reason.c_str());
}

}  // namespace platform::host
