#include "host/windows/ProfileFiles.h"

#include "bridge/Profile.h"

#include <cerrno>

namespace platform::host {

namespace {

// The whole of what GetPrivateProfileStringA copies, the buffer grown until it fits: Windows fills it
// to size - 1 for a cut value and to size - 2 for a cut list, and says no more.
std::string readWhole(const char* section, const char* key, const char* fallback, const std::string& file,
                      bool list)
{
    std::string buffer(256, '\0');
    for (;;) {
        const std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        const std::uint32_t n = bridge::getProfileString(section, key, fallback, buffer.data(), size, file);
        if (n < size - (list ? 2u : 1u) || size >= (1u << 24)) {
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// Windows' error codes for a file that cannot be written, as errno says them.
int errnoFor(std::uint32_t error)
{
    switch (error) {
    case 5: return EACCES;     // ERROR_ACCESS_DENIED
    case 2:                    // ERROR_FILE_NOT_FOUND
    case 3: return ENOENT;     // ERROR_PATH_NOT_FOUND
    case 32:                   // ERROR_SHARING_VIOLATION
    case 33: return EBUSY;     // ERROR_LOCK_VIOLATION
    case 112: return ENOSPC;   // ERROR_DISK_FULL
    default: return EIO;
    }
}

}  // namespace

// Windows answers a missing key with the default it is given: with two different defaults, only a
// missing key gives back each of them.
std::optional<std::string> WindowsProfileFiles::readString(const std::filesystem::path& file,
                                                           std::string_view section, std::string_view key)
{
    const std::string path = file.string(), s(section), k(key);
    std::string value = readWhole(s.c_str(), k.c_str(), "\x01", path, false);
    if (value == "\x01" && readWhole(s.c_str(), k.c_str(), "\x02", path, false) == "\x02")
        return std::nullopt;
    return value;
}

std::vector<std::string> WindowsProfileFiles::names(const std::filesystem::path& file, std::string_view section)
{
    const std::string s(section);
    const std::string list = readWhole(section.empty() ? nullptr : s.c_str(), nullptr, "", file.string(), true);
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find('\0', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > at)
            out.emplace_back(list, at, stop - at);
        at = stop + 1;
    }
    return out;
}

bool WindowsProfileFiles::writeString(const std::filesystem::path& file, std::string_view section,
                                      std::string_view key, const std::optional<std::string>& value)
{
    const std::string s(section), k(key);
    std::uint32_t error = 0;
    if (bridge::writeProfileString(s.c_str(), k.c_str(), value ? value->c_str() : nullptr, file.string(), error))
        return true;
    errno = errnoFor(error);
    return false;
}

bool WindowsProfileFiles::removeSection(const std::filesystem::path& file, std::string_view section)
{
    const std::string s(section);
    std::uint32_t error = 0;
    if (bridge::writeProfileString(s.c_str(), nullptr, nullptr, file.string(), error))
        return true;
    // A file that is not there has no section to remove.
    if (error == 2 || error == 3)
        return true;
    errno = errnoFor(error);
    return false;
}

}  // namespace platform::host
