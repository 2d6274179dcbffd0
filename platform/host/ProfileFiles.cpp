// INI files: a line scanner shared by reads and writes, and the locked, atomic replace of a file.
#include "host/ProfileFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>

#include <signal.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::host {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// One line of an INI file, as offsets into the file's bytes.
//   "[ vcache ]"        Section, name "vcache"
//   "  MinFileCache = 2048 "  Key, name "MinFileCache", value "2048"
//   "; comment", "junk" Other: kept, never matched (a line without '=' is no key)
//   "", "   "           Blank
struct Line {
    enum Kind { Blank, Section, Key, Other } kind = Blank;
    std::size_t begin = 0;       // first byte of the line
    std::size_t contentEnd = 0;  // end of the text, before "\r\n" or "\n" (or a last line's lone "\r")
    std::size_t next = 0;        // first byte of the following line
    bool ended = false;          // the line ends in "\n"; a lone "\r" at the end of the file is no line end
    std::string_view name;
    std::size_t valueBegin = 0, valueEnd = 0;  // the value's trimmed bytes (keys only)
    std::size_t replaceEnd = 0;  // where a new value ends what it replaces: valueEnd, or the line's end
                                 // for a blank value
    bool hasLineEnd() const { return ended; }
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text)
    {
        // A UTF-8 byte order mark is no part of the first line's text.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
    }

    // With `keys` false only section headers are told apart (every other line reads as Other): lines
    // outside the section looked for need no more than that.
    bool next(Line& line, bool keys = true)
    {
        if (m_pos >= m_text.size())
            return false;
        line = Line{};
        line.begin = m_pos;
        const std::size_t nl = m_text.find('\n', m_pos);
        line.contentEnd = nl == std::string_view::npos ? m_text.size() : nl;
        line.next = nl == std::string_view::npos ? m_text.size() : nl + 1;
        line.ended = nl != std::string_view::npos;
        if (line.contentEnd > line.begin && m_text[line.contentEnd - 1] == '\r')
            --line.contentEnd;
        m_pos = line.next;
        classify(line, keys);
        return true;
    }

private:
    void classify(Line& line, bool keys) const
    {
        std::size_t first = line.begin;
        while (first < line.contentEnd && isBlank(m_text[first]))
            ++first;
        if (first == line.contentEnd)
            return;
        if (m_text[first] != '[' && !keys) {
            line.kind = Line::Other;
            return;
        }
        const std::string_view text = trim(m_text.substr(first, line.contentEnd - first));
        if (text.front() == '[') {
            // The name runs to the last ']'; without one, to the end of the line.
            std::string_view name = text.substr(1);
            if (const std::size_t close = name.rfind(']'); close != std::string_view::npos)
                name = name.substr(0, close);
            line.kind = Line::Section;
            line.name = trim(name);
            return;
        }
        const std::size_t eq = text.front() == ';' ? std::string_view::npos : text.find('=');
        if (eq == std::string_view::npos) {
            line.kind = Line::Other;
            return;
        }
        line.kind = Line::Key;
        line.name = trim(text.substr(0, eq));
        const std::size_t eqAt = static_cast<std::size_t>(text.data() - m_text.data()) + eq;
        const std::string_view value = trim(m_text.substr(eqAt + 1, line.contentEnd - eqAt - 1));
        if (value.empty()) {
            // A blank value reads as empty; a new value replaces everything after '='.
            line.valueBegin = line.valueEnd = eqAt + 1;
            line.replaceEnd = line.contentEnd;
        } else {
            line.valueBegin = static_cast<std::size_t>(value.data() - m_text.data());
            line.valueEnd = line.replaceEnd = line.valueBegin + value.size();
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Reads the whole file. Nothing (errno set) when it cannot be opened or read. An INI file fits the
// first buffer, so it costs one read; a read shorter than asked is the end of a regular file.
std::optional<std::string> readFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char first[16384];
    std::string data;
    char* at = first;
    std::size_t room = sizeof first;
    for (;;) {
        const ssize_t n = ::read(fd, at, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        const std::size_t got = static_cast<std::size_t>(n);
        if (at == first) {
            data.assign(first, got);
        } else {
            data.resize(data.size() - room + got);
        }
        if (got < room)
            break;
        // A large file: go on in the string itself, doubling it.
        const std::size_t used = data.size();
        data.resize(used * 2);
        at = data.data() + used;
        room = data.size() - used;
    }
    ::close(fd);
    return data;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The line end a file uses: that of its first line; a file without one gets Windows' CRLF.
std::string_view lineEndOf(std::string_view text)
{
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos)
        return "\r\n";
    return (nl > 0 && text[nl - 1] == '\r') ? std::string_view("\r\n") : std::string_view("\n");
}

// Where the first section called `section` starts and ends, and where a new key goes.
struct SectionSpan {
    bool found = false;
    std::size_t end = 0;              // first byte after the section (the next header, or the end)
    std::size_t insertAt = 0;         // after the section's last non-blank line
    bool insertNeedsLineEnd = false;  // that line is the file's last and has no line end
};

SectionSpan findSection(std::string_view text, std::string_view section)
{
    SectionSpan span;
    Scanner scan(text);
    Line line;
    bool inside = false;
    while (scan.next(line)) {
        if (line.kind == Line::Section) {
            if (inside) {
                span.end = line.begin;
                return span;
            }
            if (iequals(line.name, section)) {
                inside = span.found = true;
                span.insertAt = line.next;
                span.insertNeedsLineEnd = !line.hasLineEnd();
            }
            continue;
        }
        if (inside && line.kind != Line::Blank) {
            span.insertAt = line.next;
            span.insertNeedsLineEnd = !line.hasLineEnd();
        }
    }
    span.end = text.size();
    return span;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The edit a write makes to the file's bytes; false when it changes nothing (then nothing is written).
using Edit = std::function<bool(std::string& text)>;

bool setKey(std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view eol = lineEndOf(text);
    const SectionSpan span = findSection(text, section);
    if (span.found) {
        // The key's first line in the section gets the new value; nothing else on the line moves.
        Scanner scan(text);
        Line line;
        bool inside = false;
        while (scan.next(line)) {
            if (line.kind == Line::Section) {
                if (inside)
                    break;
                inside = iequals(line.name, section);
                continue;
            }
            if (inside && line.kind == Line::Key && iequals(line.name, key)) {
                if (std::string_view(text).substr(line.valueBegin, line.valueEnd - line.valueBegin) == value)
                    return false;
                text.replace(line.valueBegin, line.replaceEnd - line.valueBegin, value);
                return true;
            }
        }
        std::string added;
        if (span.insertNeedsLineEnd)
            added += eol;
        added.append(key).append("=").append(value).append(eol);
        text.insert(span.insertAt, added);
        return true;
    }
    std::string added;
    if (!text.empty()) {
        // End the last line, then leave one blank line between sections unless the file ends with one.
        if (text.back() != '\n') {
            added.append(eol).append(eol);
        } else {
            const std::size_t lastEnd = text.size() - 1;
            const std::size_t prev = lastEnd == 0 ? std::string::npos : text.rfind('\n', lastEnd - 1);
            const std::size_t lastStart = prev == std::string::npos ? 0 : prev + 1;
            if (!trim(std::string_view(text).substr(lastStart, lastEnd - lastStart)).empty())
                added += eol;
        }
    }
    added.append("[").append(section).append("]").append(eol);
    added.append(key).append("=").append(value).append(eol);
    text += added;
    return true;
}

// Removes every line of `key` in the first section of that name: with the first one gone, a duplicate
// below it would otherwise come back into view with an old value.
bool removeKey(std::string& text, std::string_view section, std::string_view key)
{
    std::string out;
    Scanner scan(text);
    Line line;
    bool inside = false, seen = false, changed = false;
    std::size_t copied = 0;
    while (scan.next(line)) {
        if (line.kind == Line::Section) {
            if (inside)
                break;
            if (!seen && iequals(line.name, section))
                inside = seen = true;
            continue;
        }
        if (inside && line.kind == Line::Key && iequals(line.name, key)) {
            out.append(text, copied, line.begin - copied);
            copied = line.next;
            changed = true;
        }
    }
    if (!changed)
        return false;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
    return true;
}

// Removes every section of that name, from its header to the next header.
bool removeSections(std::string& text, std::string_view section)
{
    std::string out;
    Scanner scan(text);
    Line line;
    bool inside = false, changed = false;
    std::size_t copied = 0;
    while (scan.next(line)) {
        if (line.kind != Line::Section)
            continue;
        if (inside) {
            copied = line.begin;
            inside = false;
        }
        if (iequals(line.name, section)) {
            out.append(text, copied, line.begin - copied);
            inside = changed = true;
        }
    }
    if (!changed)
        return false;
    if (!inside)
        out.append(text, copied, std::string::npos);
    text = std::move(out);
    return true;
}

std::string lowerName(std::string s)
{
    for (char& c : s)
        c = lower(c);
    return s;
}

class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Creates a temporary file beside `target`. open() with mode 0666 lets the umask decide a new file's
// mode, as for any file a program creates; an existing file's mode is set on it afterwards.
int createTemporary(const fs::path& dir, const std::string& name, fs::path& temp)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.%08x.tmp", static_cast<int>(::getpid()), counter++,
                      static_cast<unsigned>(random()));
        temp = dir / ("." + name + suffix);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The pid in the name of one of our temporary files of `name` (".<name>.<pid>.<n>.<hex>.tmp"), or 0.
pid_t temporaryOwner(std::string_view entry, std::string_view name)
{
    const std::string_view head = ".", tail = ".tmp";
    if (entry.size() <= head.size() + name.size() + 1 + tail.size() || entry.substr(0, 1) != head ||
        entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.' ||
        entry.substr(entry.size() - tail.size()) != tail)
        return 0;
    std::string_view rest = entry.substr(2 + name.size(), entry.size() - 2 - name.size() - tail.size());
    // "<pid>.<counter>.<8 hex digits>"
    const std::size_t dot1 = rest.find('.'), dot2 = rest.rfind('.');
    if (dot1 == std::string_view::npos || dot1 == dot2 || dot1 == 0 || dot1 > 9 || rest.size() - dot2 != 9)
        return 0;
    const std::string_view counter = rest.substr(dot1 + 1, dot2 - dot1 - 1), random = rest.substr(dot2 + 1);
    auto all = [](std::string_view text, const char* digits) {
        return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
    };
    if (!all(counter, "0123456789") || !all(random, "0123456789abcdef"))
        return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dot1)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// When the process `pid` started, on the wall clock; false when it cannot be told.
bool processStart(pid_t pid, timespec& start)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const std::optional<std::string> stat = readFile(path);
    if (!stat)
        return false;
    // The fields after the command name (which may hold blanks and parentheses); starttime, in clock
    // ticks since boot, is the 20th of them.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos)
        return false;
    std::size_t at = close + 1;
    unsigned long long ticks = 0;
    for (int field = 0; field < 20; ++field) {
        while (at < stat->size() && (*stat)[at] == ' ')
            ++at;
        const std::size_t end = stat->find(' ', at);
        if (field == 19)
            ticks = std::strtoull(stat->c_str() + at, nullptr, 10);
        if (end == std::string::npos)
            return field == 19;
        at = end;
    }
    const long hz = ::sysconf(_SC_CLK_TCK);
    timespec boot{}, now{};
    if (hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const double age = (boot.tv_sec + boot.tv_nsec / 1e9) - static_cast<double>(ticks) / hz;
    const double started = (now.tv_sec + now.tv_nsec / 1e9) - age;
    start.tv_sec = static_cast<time_t>(started);
    start.tv_nsec = static_cast<long>((started - static_cast<double>(start.tv_sec)) * 1e9);
    return true;
}

// Removes the temporary files of writers of `name` that died between making their temporary file and
// renaming it over the INI file, called with the lock held. A file is removed only when its writer is
// gone for certain: no process has its pid any more, or the process that has it now started more than
// a second after the file was last written (the pid was given again; the second covers the clocks'
// resolution). A live writer's file is never older than its own process, so it is never removed, with
// or without the lock.
void removeStaleTemporaries(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const pid_t pid = temporaryOwner(entry, name);
        if (pid <= 0)
            continue;
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        bool stale = ::kill(pid, 0) != 0 && errno == ESRCH;
        timespec start{};
        if (!stale && processStart(pid, start))
            stale = st.st_mtim.tv_sec + 1 < start.tv_sec;
        if (stale)
            ::unlink(it->path().c_str());
    }
}

// Read, edit and replace `file` under the lock. False with errno set when it cannot be written.
bool rewrite(const fs::path& file, const Edit& edit)
{
    fs::path target = file;
    struct stat st;
    // Writing through a symbolic link changes the file it points to, not the link.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        target = fs::weakly_canonical(target, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();

    // A symbolic link planted as the lock file would have us create or lock a file elsewhere.
    const fs::path lockPath = dir / ("." + lowerName(name) + ".lock");
    FdGuard lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return false;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }

    std::string text;
    bool existed = false;
    mode_t mode = 0;
    if (auto data = readFile(target)) {
        text = std::move(*data);
        existed = true;
        if (::stat(target.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
        // A read-only file stays as it is, though the folder would let us replace it. A file with no
        // write permission for anyone is read-only even to root, as the read-only attribute is on
        // Windows.
        if (::access(target.c_str(), W_OK) != 0)
            return false;
        if ((mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    if (!edit(text))
        return true;

    removeStaleTemporaries(dir, name);
    fs::path temp;
    FdGuard out(createTemporary(dir, name, temp));
    if (out.get() < 0)
        return false;
    auto fail = [&temp] {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    };
    if (existed && ::fchmod(out.get(), mode) != 0)
        return fail();
    if (!writeAll(out.get(), text) || ::fsync(out.get()) != 0)
        return fail();
    if (::close(out.release()) != 0)
        return fail();
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail();
    // The rename itself lasts only once the folder is synced.
    if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

}  // namespace

namespace ini_text {

std::optional<std::string> readString(std::string_view text, std::string_view section, std::string_view key)
{
    section = trim(section);
    key = trim(key);
    Scanner scan(text);
    Line line;
    bool inside = false, seen = false;
    while (scan.next(line, inside)) {
        if (line.kind == Line::Section) {
            // Only the first section of a name counts; a later one of the same name is never read.
            if (inside)
                return std::nullopt;
            if (!seen && iequals(line.name, section))
                inside = seen = true;
            continue;
        }
        if (inside && line.kind == Line::Key && iequals(line.name, key))
            return std::string(text.substr(line.valueBegin, line.valueEnd - line.valueBegin));
    }
    return std::nullopt;
}

std::vector<std::string> names(std::string_view text, std::string_view section)
{
    std::vector<std::string> out;
    section = trim(section);
    const bool sections = section.empty();
    auto add = [&out](std::string_view name) {
        for (const std::string& have : out) {
            if (iequals(have, name))
                return;
        }
        out.emplace_back(name);
    };
    Scanner scan(text);
    Line line;
    bool inside = false, seen = false;
    while (scan.next(line)) {
        if (line.kind == Line::Section) {
            if (sections) {
                add(line.name);
                continue;
            }
            if (inside)
                break;
            if (!seen && iequals(line.name, section))
                inside = seen = true;
            continue;
        }
        if (inside && line.kind == Line::Key && !line.name.empty())
            add(line.name);
    }
    return out;
}

bool writable(std::string_view section, std::string_view key, const std::optional<std::string>& value)
{
    section = trim(section);
    key = trim(key);
    // A key that a read would take for something else (a section, a comment, another key) is refused
    // too: "[boot" would open a section of its own in the middle of this one.
    return !(key.empty() || key.front() == '[' || key.front() == ';' || key.find('=') != std::string_view::npos ||
             hasLineBreak(section) || hasLineBreak(key) || (value && hasLineBreak(*value)));
}

bool write(std::string& text, std::string_view section, std::string_view key, const std::optional<std::string>& value)
{
    section = trim(section);
    key = trim(key);
    if (!value)
        return removeKey(text, section, key);
    // Blanks around a value would be trimmed away by every read; store what a read gives back.
    return setKey(text, section, key, trim(*value));
}

bool removeSection(std::string& text, std::string_view section)
{
    return removeSections(text, trim(section));
}

}  // namespace ini_text

std::optional<std::string> HostProfileFiles::readString(const fs::path& file, std::string_view section,
                                                        std::string_view key)
{
    const std::optional<std::string> data = readFile(file);
    if (!data)
        return std::nullopt;
    return ini_text::readString(*data, section, key);
}

std::vector<std::string> HostProfileFiles::names(const fs::path& file, std::string_view section)
{
    const std::optional<std::string> data = readFile(file);
    if (!data)
        return {};
    return ini_text::names(*data, section);
}

bool HostProfileFiles::writeString(const fs::path& file, std::string_view section, std::string_view key,
                                   const std::optional<std::string>& value)
{
    if (!ini_text::writable(section, key, value)) {
        errno = EINVAL;
        return false;
    }
    return rewrite(file, [&](std::string& text) { return ini_text::write(text, section, key, value); });
}

bool HostProfileFiles::removeSection(const fs::path& file, std::string_view section)
{
    return rewrite(file, [&](std::string& text) { return ini_text::removeSection(text, section); });
}

}  // namespace platform::host
