// The real registry, below HKEY_CURRENT_USER, and the real performance data block: the calls of the
// Windows host's registry store and performance data, each a thin wrapper over the API. Results are
// Win32 error codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::bridge {

// An open real key; 0 is none.
using RealKey = std::uintptr_t;

// RegOpenKeyExA / RegCreateKeyExA on HKEY_CURRENT_USER\`path` ("" is HKEY_CURRENT_USER itself), for
// reading and writing.
std::int32_t openUserKey(const std::string& path, RealKey& key);
std::int32_t createUserKey(const std::string& path, RealKey& key, bool& created);
void closeKey(RealKey key);
// RegDeleteTreeA: HKEY_CURRENT_USER\`path`, the key itself with everything below it.
std::int32_t deleteUserTree(const std::string& path);

std::int32_t queryValue(RealKey key, const std::string& name, std::uint32_t& type, std::vector<unsigned char>& data);
std::int32_t setValue(RealKey key, const std::string& name, std::uint32_t type, const unsigned char* data,
                      std::size_t size);
std::int32_t deleteValue(RealKey key, const std::string& name);
// RegEnumKeyExA / RegEnumValueA in the registry's own order.
std::int32_t enumKey(RealKey key, std::uint32_t index, std::string& name);
std::int32_t enumValue(RealKey key, std::uint32_t index, std::string& name, std::uint32_t& type,
                       std::vector<unsigned char>& data);

// RegQueryValueExA(HKEY_PERFORMANCE_DATA, `name`), the whole block however large.
std::int32_t queryPerformanceData(const std::string& name, std::vector<unsigned char>& block);

}  // namespace platform::bridge
