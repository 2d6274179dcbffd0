// Where the machine lives, how a fresh one is laid out, and how Windows paths map onto the host's.
#include "Prefix.h"
#include "SystemIni.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Host names of the drive folder and the Windows directory, and the name the Windows directory shows
// in Windows form. The Windows directory is found without regard to case, as every Windows name is.
constexpr const char* kDriveFolder = "drive_c";
constexpr const char* kWindowsFolder = "windows";
constexpr const char* kWindowsShown = "WINDOWS";
constexpr const char* kSystemIni = "SYSTEM.INI";

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The entry of `dir` that is `name` without regard to case: the exact name when it exists, else its
// all-lower-case form (how the prefix's own folders are named), else the first entry that matches in
// a scan of the folder, else nothing. The first two cost one stat each, the common cases.
std::optional<std::string> findEntry(const fs::path& dir, std::string_view name)
{
    struct stat st;
    std::string candidate(name);
    if (::lstat((dir / candidate).c_str(), &st) == 0)
        return candidate;
    bool hasUpper = false;
    for (char& c : candidate) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            hasUpper = true;
        }
    }
    if (hasUpper && ::lstat((dir / candidate).c_str(), &st) == 0)
        return candidate;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return std::nullopt;
    while (const dirent* e = ::readdir(d.get())) {
        if (iequals(e->d_name, name))
            return std::string(e->d_name);
    }
    return std::nullopt;
}

// Creates `dir` (and missing parents) with mode 0700. A parent that already exists is left as it is.
bool createFolder(const fs::path& dir, std::string& error)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = "The folder " + dir.string() + " cannot be made: a file of that name is in the way";
        return false;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir && !createFolder(dir.parent_path(), error))
        return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "The folder " + dir.string() + " cannot be made: " + std::strerror(errno);
        return false;
    }
    // mkdir's mode passes through the umask, which may only take bits away; set it exactly anyway.
    ::chmod(dir.c_str(), 0700);
    return true;
}

// A folder or file of the prefix that is another user's is refused: its owner could change the
// machine under us. `what` names it ("The folder", "The settings store").
bool ownedByUser(const std::string& what, const fs::path& path, const struct stat& st, std::string& error)
{
    if (st.st_uid == ::geteuid())
        return true;
    error = what + " " + path.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
            "); the programs keep their settings only in a folder of your own (set PELMORA_PREFIX to one)";
    return false;
}

// A folder of the prefix, private to its user: made with mode 0700, or, when it is there already and
// the user's own, tightened to 0700 (the settings and SYSTEM.INI are nobody else's to read or
// change). A folder of another user is refused.
bool makePrivateFolder(const fs::path& dir, std::string& error)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return createFolder(dir, error);
    if (!ownedByUser("The folder", dir, st, error))
        return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        error = "The folder " + dir.string() + " cannot be made private: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Writes a fresh SYSTEM.INI unless the Windows directory has one already, in any letter case. O_EXCL
// keeps two programs starting together from both writing it, and an existing file is never touched.
bool provisionSystemIni(const fs::path& windowsDir, std::string& error)
{
    if (findEntry(windowsDir, kSystemIni))
        return true;
    const fs::path file = windowsDir / kSystemIni;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        error = "The file " + file.string() + " cannot be made: " + std::strerror(errno);
        return false;
    }
    const std::string_view text = kFreshSystemIni;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "The file " + file.string() + " cannot be written: " + std::strerror(errno);
            ::close(fd);
            ::unlink(file.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path homeFolder()
{
    if (std::string home = envValue("HOME"); !home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

fs::path absoluteNormal(const fs::path& p)
{
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec)
        abs = p;
    abs = abs.lexically_normal();
    // "/a/b/" normalises to "/a/b/"; drop the empty last element so comparisons see "/a/b".
    if (!abs.has_filename() && abs.has_relative_path())
        abs = abs.parent_path();
    return abs;
}

// `inner` as a path below `outer` (both absolute and normal), or nothing when it lies outside.
std::optional<fs::path> below(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o)
            return std::nullopt;
    }
    fs::path rest;
    for (; i != inner.end(); ++i)
        rest /= *i;
    return rest;
}

}  // namespace

fs::path Prefix::defaultLocation()
{
    if (std::string prefix = envValue("PELMORA_PREFIX"); !prefix.empty())
        return prefix;
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    if (std::string data = envValue("XDG_DATA_HOME"); !data.empty() && data.front() == '/')
        return fs::path(data) / "pelmora";
    return homeFolder() / ".local" / "share" / "pelmora";
}

Prefix::Prefix(fs::path root) : m_root(absoluteNormal(root)) {}

fs::path Prefix::driveC() const
{
    return m_root / kDriveFolder;
}

fs::path Prefix::windowsDir() const
{
    return driveC() / kWindowsFolder;
}

fs::path Prefix::registryFile() const
{
    return m_root / "registry.db";
}

fs::path Prefix::runDir() const
{
    return m_root / "run";
}

bool Prefix::ensure(std::string& error) const
{
    for (const fs::path& dir : {m_root, driveC(), runDir()}) {
        if (!makePrivateFolder(dir, error))
            return false;
    }
    // The Windows directory may exist under another case ("WINDOWS" made by hand); use that one.
    fs::path windows = windowsDir();
    if (auto existing = findEntry(driveC(), kWindowsFolder))
        windows = driveC() / *existing;
    if (!makePrivateFolder(windows, error))
        return false;
    return provisionSystemIni(windows, error);
}

bool Prefix::isUsersOwn(std::string& error) const
{
    std::vector<fs::path> folders{m_root, driveC(), runDir(), windowsDir()};
    if (auto existing = findEntry(driveC(), kWindowsFolder))
        folders.back() = driveC() / *existing;
    struct stat st;
    for (const fs::path& dir : folders) {
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !ownedByUser("The folder", dir, st, error))
            return false;
    }
    // The file the store's link leads to, when it is one: that is the file written and read. Its
    // journal files are the store as much as the file itself: what they hold is read as the store's.
    const std::string store = registryFile().string();
    for (const std::string& file : {store, store + "-wal", store + "-shm"}) {
        if (::stat(file.c_str(), &st) == 0 && !ownedByUser("The settings store", file, st, error))
            return false;
    }
    return true;
}

// Host paths in Windows form:
//   <prefix>/drive_c                  C:\              (the drive root keeps its backslash)
//   <prefix>/drive_c/windows          C:\WINDOWS
//   <prefix>/drive_c/windows/a.ini    C:\WINDOWS\a.ini
//   <prefix>/drive_c/Program Files    C:\Program Files
//   /usr/lib/pelmora                  Z:\usr\lib\pelmora
//   /                                 Z:\               (relative paths are taken from the current folder)
std::string Prefix::toWindowsPath(const fs::path& hostPath) const
{
    const fs::path host = absoluteNormal(hostPath);
    const fs::path drive = driveC();
    std::optional<fs::path> inC = below(host, drive);
    if (!inC) {
        // The prefix may be reached through a symbolic link (a linked home folder, say) while the
        // path came resolved from the kernel, as the current directory does.
        std::error_code ec1, ec2;
        const fs::path realHost = fs::weakly_canonical(host, ec1);
        const fs::path realDrive = fs::weakly_canonical(drive, ec2);
        if (!ec1 && !ec2)
            inC = below(absoluteNormal(realHost), absoluteNormal(realDrive));
    }

    std::string out;
    if (inC) {
        out = "C:";
        bool first = true;
        for (const fs::path& part : *inC) {
            std::string name = part.string();
            if (name.empty())
                continue;
            if (first && iequals(name, kWindowsFolder))
                name = kWindowsShown;
            first = false;
            out += '\\';
            out += name;
        }
    } else {
        out = "Z:";
        for (const fs::path& part : host.relative_path()) {
            if (part.empty())
                continue;
            out += '\\';
            out += part.string();
        }
    }
    if (out.size() == 2)
        out += '\\';
    return out;
}

// Windows paths on the host:
//   C:\WINDOWS\SYSTEM.INI    <prefix>/drive_c/windows/SYSTEM.INI (or the file's own case when it exists)
//   c:/windows/system.ini    the same
//   C:\..\..\etc             <prefix>/drive_c/etc: ".." stops at the drive root, as on Windows
//   Z:\usr\lib\pelmora       /usr/lib/pelmora
//   D:\x, C:x, \x, x\y        nothing (another drive, or relative)
// Each folder and file name is looked up without regard to case; a name that does not exist yet
// keeps the case it was given.
std::optional<fs::path> Prefix::toHostPath(std::string_view windowsPath) const
{
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return std::nullopt;
    const char drive = windowsPath[0];
    fs::path base;
    bool onC = false;
    if (drive == 'C' || drive == 'c') {
        base = driveC();
        onC = true;
    } else if (drive == 'Z' || drive == 'z') {
        base = "/";
    } else {
        return std::nullopt;
    }

    std::vector<std::string> parts;
    std::string_view rest = windowsPath.substr(3);
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }

    fs::path out = base;
    bool exists = true;  // once a folder is missing, nothing below it can be found
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string name = parts[i];
        if (exists) {
            // The Windows directory is looked up by the prefix's own name for it first: one stat.
            if (onC && i == 0 && iequals(name, kWindowsFolder))
                name = kWindowsFolder;
            if (auto found = findEntry(out, name)) {
                name = *found;
            } else {
                exists = false;
                if (onC && i == 0 && iequals(name, kWindowsFolder))
                    name = kWindowsFolder;
            }
        }
        out /= name;
    }
    return out;
}

}  // namespace platform
