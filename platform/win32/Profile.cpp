// GetPrivateProfileStringA and WritePrivateProfileStringA on the machine's INI files.
#include "win32/Profile.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/ProfileFiles.h"
#include "win32/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::optional<std::string> currentDirectory()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return platform::currentPrefix().toWindowsPath(buf.data());
}

// The host file a profile file name means:
//   "SYSTEM.INI"            the Windows directory's SYSTEM.INI (in whatever case it has there)
//   "C:\WINDOWS\SYSTEM.INI" the same; "Z:\home\me\a.ini" is /home/me/a.ini
//   "sub\a.ini", "\a.ini"   from the current directory, or the root of its drive
//   NULL                    "win.ini", as Windows takes it
//   "D:\a.ini", "C:a.ini", "\\server\share\a.ini"   nothing: no such drive here
std::optional<fs::path> hostFile(LPCSTR fileName)
{
    const std::string_view name = fileName ? fileName : "win.ini";
    if (name.empty())
        return std::nullopt;
    const platform::Prefix& prefix = platform::currentPrefix();
    const bool hasDrive = name.size() >= 2 && name[1] == ':';
    if (!hasDrive && std::none_of(name.begin(), name.end(), isSeparator))
        return prefix.toHostPath("C:\\WINDOWS\\" + std::string(name));
    if (hasDrive)
        return prefix.toHostPath(name);  // nothing unless "X:\..." of a drive we have
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))
        return std::nullopt;
    const std::optional<std::string> cwd = currentDirectory();
    if (!cwd)
        return std::nullopt;
    if (isSeparator(name[0]))
        return prefix.toHostPath(cwd->substr(0, 2) + std::string(name));
    return prefix.toHostPath(*cwd + "\\" + std::string(name));
}

// Copies `text` as one NUL-terminated string, cut to size - 1 characters; returns the count copied.
DWORD copyString(std::string_view text, LPSTR buffer, DWORD size)
{
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies names as "a\0b\0\0". When they do not all fit, the last one that starts is cut and followed
// by two NULs, and the result is size - 2, as Windows reports a list it had to cut. A name ends at a
// NUL byte in the file, as a C string does, and an empty name ("[]") is left out: either would end
// the list early for its reader, hiding the names after it.
DWORD copyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t at = 0;
    for (const std::string& whole : names) {
        const std::string_view name = std::string_view(whole).substr(0, whole.find('\0'));
        if (name.empty())
            continue;
        if (at + name.size() + 1 <= size - 1) {
            std::memcpy(buffer + at, name.data(), name.size());
            at += name.size();
            buffer[at++] = '\0';
            continue;
        }
        // The names copied so far may already reach size - 1: then nothing of this one fits.
        const std::size_t room = at < size - 2 ? size - 2 - at : 0;
        std::memcpy(buffer + at, name.data(), room);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    buffer[at] = '\0';
    return static_cast<DWORD>(at);
}

// A stored value loses one pair of matching quotes around it ("a b" and 'a b' read as a b), and ends
// at a NUL byte, as a C string does.
std::string_view storedValue(std::string_view value)
{
    value = value.substr(0, value.find('\0'));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

DWORD getProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize,
                       LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    // A default loses its trailing blanks: "0  " comes back as "0".
    std::string_view fallback = lpDefault ? lpDefault : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);

    platform::ProfileFiles* files = platform::machine().profiles;
    const std::optional<fs::path> file = files ? hostFile(lpFileName) : std::nullopt;
    if (!file) {
        if (!lpAppName)
            return copyList({}, lpReturnedString, nSize);
        return copyString(fallback, lpReturnedString, nSize);
    }
    if (!lpAppName)
        return copyList(files->names(*file, ""), lpReturnedString, nSize);
    if (!lpKeyName) {
        const std::vector<std::string> keys = files->names(*file, lpAppName);
        if (!keys.empty())
            return copyList(keys, lpReturnedString, nSize);
        return copyString(fallback, lpReturnedString, nSize);
    }
    if (*lpKeyName) {
        if (const std::optional<std::string> value = files->readString(*file, lpAppName, lpKeyName))
            return copyString(storedValue(*value), lpReturnedString, nSize);
    }
    return copyString(fallback, lpReturnedString, nSize);
}

BOOL writeProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    platform::ProfileFiles* files = platform::machine().profiles;
    if (!files || !lpAppName)
        return FALSE;
    const std::optional<fs::path> file = hostFile(lpFileName);
    if (!file)
        return FALSE;
    if (!lpKeyName)
        return files->removeSection(*file, lpAppName) ? TRUE : FALSE;
    const std::optional<std::string> value = lpString ? std::optional<std::string>(lpString) : std::nullopt;
    return files->writeString(*file, lpAppName, lpKeyName, value) ? TRUE : FALSE;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName)
{
    const DWORD result = getProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        line("GetPrivateProfileStringA(" + str(lpAppName) + ", " + str(lpKeyName) + ", " + str(lpDefault) + ", " +
             ptr(lpReturnedString) + ", " + dec(nSize) + ", " + str(lpFileName) + ") = " + dec(result));
    }
    return result;
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    const BOOL result = writeProfileString(lpAppName, lpKeyName, lpString, lpFileName);
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        line("WritePrivateProfileStringA(" + str(lpAppName) + ", " + str(lpKeyName) + ", " + str(lpString) + ", " +
             str(lpFileName) + ") = " + dec(result));
    }
    return result;
}
