/*
 * Wraps the ANSI registry API for keys below HKEY_CURRENT_USER and for the performance data block.
 * openUserKey and createUserKey hand out the handle as a plain integer, which the value and
 * enumeration calls turn back into an HKEY and which the caller gives to closeKey in the end. The
 * reading calls size the caller's vector themselves. Win32 result codes pass through unchanged.
 */
#include <windows.h>

#include "bridge/Registry.h"

namespace platform::bridge {

namespace {

HKEY real(RealKey key) { return reinterpret_cast<HKEY>(key); }

// Both rights are asked for together, so opening a key the user may only read fails.
constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

}  // namespace

std::int32_t openUserKey(const std::string& path, RealKey& key)
{
    HKEY out = nullptr;
    const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, kAccess, &out);
    key = rc == ERROR_SUCCESS ? reinterpret_cast<RealKey>(out) : 0;
    return rc;
}

std::int32_t createUserKey(const std::string& path, RealKey& key, bool& created)
{
    HKEY out = nullptr;
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess,
                                    nullptr, &out, &disposition);
    key = rc == ERROR_SUCCESS ? reinterpret_cast<RealKey>(out) : 0;
    // An existing key is opened with success too, so only the disposition tells a new key from an
    // old one.
    created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
    return rc;
}

void closeKey(RealKey key)
{
    if (key)
        RegCloseKey(real(key));
}

std::int32_t deleteUserTree(const std::string& path) { return RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }

std::int32_t queryValue(RealKey key, const std::string& name, std::uint32_t& type, std::vector<unsigned char>& data)
{
    // The vector's size on entry is the first buffer size. An empty vector passes a null pointer,
    // for which Windows reports success and the size needed: a 12-byte value is asked for twice,
    // first to learn the 12, then to read. A value that grows between two rounds gives
    // ERROR_MORE_DATA and another round.
    for (;;) {
        DWORD t = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG rc = RegQueryValueExA(real(key), name.c_str(), nullptr, &t, data.empty() ? nullptr : data.data(),
                                         &size);
        if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && data.empty() && size > 0)) {
            data.resize(size);
            continue;
        }
        if (rc == ERROR_SUCCESS) {
            // Cuts off the unused tail when the caller's vector was larger than the value.
            data.resize(size);
            type = t;
        }
        return rc;
    }
}

std::int32_t setValue(RealKey key, const std::string& name, std::uint32_t type, const unsigned char* data,
                      std::size_t size)
{
    return RegSetValueExA(real(key), name.c_str(), 0, type, data, static_cast<DWORD>(size));
}

std::int32_t deleteValue(RealKey key, const std::string& name) { return RegDeleteValueA(real(key), name.c_str()); }

std::int32_t enumKey(RealKey key, std::uint32_t index, std::string& name)
{
    char buffer[256];  // a key name has 255 characters at most
    DWORD size = sizeof buffer;
    const LONG rc = RegEnumKeyExA(real(key), index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
    // On success `size` is the name's length without the terminating null.
    if (rc == ERROR_SUCCESS)
        name.assign(buffer, size);
    return rc;
}

std::int32_t enumValue(RealKey key, std::uint32_t index, std::string& name, std::uint32_t& type,
                       std::vector<unsigned char>& data)
{
    // The key's longest name and largest value size the buffers, so they fit whichever index is
    // asked for.
    DWORD nameMax = 0, dataMax = 0;
    LONG rc = RegQueryInfoKeyA(real(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nameMax,
                               &dataMax, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // `nameMax` leaves out the terminating null, hence one more.
    std::string buffer(nameMax + 1, '\0');
    data.resize(dataMax);
    DWORD nameSize = static_cast<DWORD>(buffer.size());
    DWORD dataSize = dataMax;
    DWORD t = 0;
    rc = RegEnumValueA(real(key), index, buffer.data(), &nameSize, nullptr, &t, data.empty() ? nullptr : data.data(),
                       &dataSize);
    if (rc != ERROR_SUCCESS)
        return rc;
    name.assign(buffer.data(), nameSize);
    data.resize(dataSize);
    type = t;
    return rc;
}

std::int32_t queryPerformanceData(const std::string& name, std::vector<unsigned char>& block)
{
    if (block.size() < 65536)
        block.resize(65536);
    for (;;) {
        // Set anew in each round, because the size is undefined after ERROR_MORE_DATA on this key.
        // From the smallest start the rounds try 65536, 131072, 262144 bytes and so on.
        DWORD size = static_cast<DWORD>(block.size());
        const LONG rc = RegQueryValueExA(HKEY_PERFORMANCE_DATA, name.c_str(), nullptr, nullptr, block.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            // The block's size is not told: it grows until it fits.
            block.resize(block.size() * 2);
            continue;
        }
        // The query opens this predefined key implicitly; closing it, after a failure too, lets
        // Windows release what it loaded for it.
        RegCloseKey(HKEY_PERFORMANCE_DATA);
        if (rc == ERROR_SUCCESS)
            block.resize(size);
        return rc;
    }
}

}  // namespace platform::bridge
