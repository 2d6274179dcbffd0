// The per-user registration of top-level windows: files under flock in run/windows.
#include "host/WindowList.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::host {

namespace {

// A hidden file left by a process that died between creating and publishing it is removed once it
// is this old and unlocked; a younger one may be a registration on its way.
constexpr std::time_t kStaleSeconds = 60;

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string contentOf(std::string_view className, std::string_view caption)
{
    std::string out(className);
    out += '\0';
    out += caption;
    return out;
}

bool sameFile(int fd, const fs::path& path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Probe { Alive, Dead, Gone };

// Opens `path` and tells whether its owner still holds it; on Alive, `content` has the file's bytes.
// A file that was replaced under us (a caption change renames a new one over it) is opened again.
Probe probe(const fs::path& path, std::string& content)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Probe::Gone;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            char buf[4096];
            content.clear();
            for (off_t at = 0;;) {
                const ssize_t n = ::pread(fd, buf, sizeof buf, at);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                content.append(buf, static_cast<std::size_t>(n));
                at += n;
            }
            ::close(fd);
            return Probe::Alive;
        }
        // The lock was free: either the owner is gone or it has just replaced the file.
        const bool dead = sameFile(fd, path);
        if (dead)
            ::unlink(path.c_str());
        ::close(fd);
        if (dead)
            return Probe::Dead;
    }
    return Probe::Gone;
}

void removeIfStale(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
        std::time(nullptr) - st.st_mtime > kStaleSeconds && sameFile(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

HostWindowList::HostWindowList(fs::path runDir) : m_dir(std::move(runDir) / "windows")
{
    std::error_code ec;
    if (fs::create_directories(m_dir, ec))
        ::chmod(m_dir.c_str(), 0700);
}

HostWindowList::~HostWindowList()
{
    std::lock_guard guard(m_lock);
    for (auto& [handle, entry] : m_own) {
        ::unlink(fileOf(handle).c_str());
        ::close(entry.fd);
    }
}

fs::path HostWindowList::fileOf(std::uintptr_t handle) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%llx", static_cast<unsigned long long>(handle));
    return m_dir / name;
}

int HostWindowList::prepare(std::string_view className, std::string_view caption, fs::path& temp)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".new.%d.%u", static_cast<int>(::getpid()), counter++);
        temp = m_dir / name;
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, contentOf(className, caption))) {
            ::unlink(temp.c_str());
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

HWND HostWindowList::add(std::string_view className, std::string_view caption)
{
    std::lock_guard guard(m_lock);
    fs::path temp;
    const int fd = prepare(className, caption, temp);
    if (fd < 0)
        return nullptr;
    const std::uintptr_t pid = static_cast<std::uintptr_t>(::getpid());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::uintptr_t handle = (pid << 24) | (m_next++ & 0xFFFFFFu);
        if ((m_next & 0xFFFFFFu) == 0)
            m_next = 1;
        if (m_own.count(handle))
            continue;
        // link() never replaces: a name still held by a dead process of the same id is skipped.
        if (::link(temp.c_str(), fileOf(handle).c_str()) == 0) {
            ::unlink(temp.c_str());
            m_own[handle] = Entry{fd, std::string(className)};
            return reinterpret_cast<HWND>(handle);
        }
        if (errno != EEXIST)
            break;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    return nullptr;
}

void HostWindowList::setCaption(HWND window, std::string_view caption)
{
    std::lock_guard guard(m_lock);
    const auto it = m_own.find(reinterpret_cast<std::uintptr_t>(window));
    if (it == m_own.end())
        return;
    fs::path temp;
    const int fd = prepare(it->second.className, caption, temp);
    if (fd < 0)
        return;
    // The new file takes the old one's place in one step, already locked.
    if (::rename(temp.c_str(), fileOf(it->first).c_str()) != 0) {
        ::unlink(temp.c_str());
        ::close(fd);
        return;
    }
    ::close(it->second.fd);
    it->second.fd = fd;
}

void HostWindowList::remove(HWND window)
{
    std::lock_guard guard(m_lock);
    const auto it = m_own.find(reinterpret_cast<std::uintptr_t>(window));
    if (it == m_own.end())
        return;
    ::unlink(fileOf(it->first).c_str());
    ::close(it->second.fd);
    m_own.erase(it);
}

HWND HostWindowList::find(std::string_view className, std::string_view caption)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_dir.c_str()), ::closedir);
    if (!dir)
        return nullptr;
    std::string content;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const fs::path path = m_dir / e->d_name;
        if (name.front() == '.') {
            removeIfStale(path);
            continue;
        }
        char* end = nullptr;
        const unsigned long long handle = std::strtoull(e->d_name, &end, 16);
        if (handle == 0 || !end || *end)
            continue;
        if (probe(path, content) != Probe::Alive)
            continue;
        const std::size_t nul = content.find('\0');
        if (nul == std::string::npos)
            continue;
        const std::string_view cls = std::string_view(content).substr(0, nul);
        const std::string_view cap = std::string_view(content).substr(nul + 1);
        // A null class or caption (passed as no view at all) matches any.
        if (className.data() && cls != className)
            continue;
        if (caption.data() && cap != caption)
            continue;
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
    }
    return nullptr;
}

}  // namespace platform::host
