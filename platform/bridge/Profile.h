// Windows' own profile (INI) file calls, on a file named by its full path.
#pragma once

#include <cstdint>
#include <string>

namespace platform::bridge {

// GetPrivateProfileStringA: `section` and `key` may be null (the section names, the key names of the
// section, as "a\0b\0\0"). The count of characters copied, as Windows returns it.
std::uint32_t getProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                               std::uint32_t size, const std::string& file);
// WritePrivateProfileStringA: a null `key` removes the section, a null `value` the key. False with the
// system's error code in `error` when the file cannot be written.
bool writeProfileString(const char* section, const char* key, const char* value, const std::string& file,
                        std::uint32_t& error);

}  // namespace platform::bridge
