/*
 * Reads and writes INI files through the Windows profile calls; the caller names the file and owns
 * the buffer.
 */
#include <windows.h>

#include "bridge/Profile.h"

namespace platform::bridge {

std::uint32_t getProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                               std::uint32_t size, const std::string& file)
{
    return GetPrivateProfileStringA(section, key, fallback, buffer, size, file.c_str());
}

bool writeProfileString(const char* section, const char* key, const char* value, const std::string& file,
                        std::uint32_t& error)
{
    if (WritePrivateProfileStringA(section, key, value, file.c_str()))
        return true;
    // Taken at once, before another API call can replace it; after a success `error` stays
    // untouched.
    error = GetLastError();
    return false;
}

}  // namespace platform::bridge
