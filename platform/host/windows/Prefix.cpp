// The prefix on Windows: a per-user folder that holds the described machine's Windows directory (its
// SYSTEM.INI), never %windir%. Paths are Windows paths already; only the Windows directory the programs
// name, C:\WINDOWS, is mapped onto the prefix's.
#include "Prefix.h"
#include "SystemIni.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kWindowsFolder = "Windows";
constexpr const char* kWindowsShown = "C:\\WINDOWS";
constexpr const char* kSystemIni = "SYSTEM.INI";

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool iequals(std::string_view a, std::string_view b) { return lower(std::string(a)) == lower(std::string(b)); }

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path absoluteNormal(const fs::path& p)
{
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec)
        abs = p;
    abs = abs.lexically_normal();
    if (!abs.has_filename() && abs.has_relative_path())
        abs = abs.parent_path();
    return abs;
}

// `inner` below `outer`, the names compared without regard to case as Windows does; nothing when it
// lies outside.
std::optional<fs::path> below(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || !iequals(i->string(), o->string()))
            return std::nullopt;
    }
    fs::path rest;
    for (; i != inner.end(); ++i)
        rest /= *i;
    return rest;
}

bool makeFolder(const fs::path& dir, std::string& error)
{
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    if (fs::create_directories(dir, ec) || fs::is_directory(dir))
        return true;
    error = "The folder " + dir.string() + " cannot be made: " + (ec ? ec.message() : "a file is in the way");
    return false;
}

// Writes a fresh SYSTEM.INI unless the Windows directory has one already; the exclusive creation keeps
// two programs starting together from both writing it, and an existing file is never touched.
bool provisionSystemIni(const fs::path& windowsDir, std::string& error)
{
    const fs::path file = windowsDir / kSystemIni;
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        error = "The file " + file.string() + " cannot be made: " + std::strerror(errno);
        return false;
    }
    const std::string_view text = kFreshSystemIni;
    const bool written = ::_write(fd, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
    ::_close(fd);
    if (!written) {
        error = "The file " + file.string() + " cannot be written: " + std::strerror(errno);
        fs::remove(file);
        return false;
    }
    return true;
}

}  // namespace

// $PELMORA_PREFIX (tests keep away from the user's files with it), else %LOCALAPPDATA%\Pelmora.
fs::path Prefix::defaultLocation()
{
    if (std::string prefix = envValue("PELMORA_PREFIX"); !prefix.empty())
        return prefix;
    if (std::string local = envValue("LOCALAPPDATA"); !local.empty())
        return fs::path(local) / "Pelmora";
    return fs::path(envValue("USERPROFILE")) / "AppData" / "Local" / "Pelmora";
}

Prefix::Prefix(fs::path root) : m_root(absoluteNormal(root)) {}

// Windows has its own drive C:; the prefix holds no drive folder.
fs::path Prefix::driveC() const { return "C:\\"; }

fs::path Prefix::windowsDir() const { return m_root / kWindowsFolder; }

// The registry is Windows' own; no file holds it.
fs::path Prefix::registryFile() const { return m_root / "registry.db"; }

fs::path Prefix::runDir() const { return m_root / "run"; }

bool Prefix::ensure(std::string& error) const
{
    for (const fs::path& dir : {m_root, runDir(), windowsDir()}) {
        if (!makeFolder(dir, error))
            return false;
    }
    return provisionSystemIni(windowsDir(), error);
}

// A folder below the user's own profile is the user's: Windows keeps others out of it.
bool Prefix::isUsersOwn(std::string&) const { return true; }

//   <prefix>\Windows\SYSTEM.INI   C:\WINDOWS\SYSTEM.INI
//   D:\Pelmora\Pelmora.exe        D:\Pelmora\Pelmora.exe  (every other path is a Windows path already)
std::string Prefix::toWindowsPath(const fs::path& hostPath) const
{
    const fs::path host = absoluteNormal(hostPath);
    if (const std::optional<fs::path> inWindows = below(host, windowsDir())) {
        std::string out = kWindowsShown;
        for (const fs::path& part : *inWindows) {
            if (!part.empty())
                out += '\\' + part.string();
        }
        return out;
    }
    return fs::path(host).make_preferred().string();
}

//   C:\WINDOWS\SYSTEM.INI, c:/windows/system.ini   <prefix>\Windows\SYSTEM.INI
//   C:\..\..\WINDOWS\a.ini                          the same: ".." stops at the drive's root
//   D:\x\y                                          D:\x\y
//   C:x, \x, x\y                                    nothing (relative)
std::optional<fs::path> Prefix::toHostPath(std::string_view windowsPath) const
{
    if (windowsPath.size() < 3 || windowsPath[1] != ':' || (windowsPath[2] != '\\' && windowsPath[2] != '/') ||
        !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return std::nullopt;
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
    const bool inWindows = (windowsPath[0] == 'C' || windowsPath[0] == 'c') && !parts.empty() &&
                           iequals(parts.front(), "windows");
    fs::path out = inWindows ? windowsDir() : fs::path(std::string(windowsPath.substr(0, 2)) + "\\");
    for (std::size_t i = inWindows ? 1 : 0; i < parts.size(); ++i)
        out /= parts[i];
    return out;
}

}  // namespace platform
