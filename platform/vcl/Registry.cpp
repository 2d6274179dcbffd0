// TRegistry: one open key and typed reads and writes on it, raising the framework's messages.
#include "vcl/Registry.h"

#include "vcl/SysUtils.h"
#include "win32/Registry.h"

#include <cstring>

namespace vcl {

namespace {

const char GetDataFailed[] = "Failed to get data for '%s'";
const char SetDataFailed[] = "Failed to set data for '%s'";
const char InvalidDataType[] = "Invalid data type for '%s'";

TRegDataType dataTypeOf(DWORD type)
{
    switch (type) {
    case REG_SZ: return TRegDataType::rdString;
    case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case REG_DWORD: return TRegDataType::rdInteger;
    case REG_BINARY: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
    }
}

[[noreturn]] void raise(const char* pattern, const std::string& name)
{
    throw Exception(FormatMessage1(pattern, name));
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::ChangeKey(HKEY key, const std::string& path)
{
    CloseKey();
    m_currentKey = key;
    m_currentPath = path;
}

void TRegistry::CloseKey()
{
    if (m_currentKey)
        RegCloseKey(m_currentKey);
    m_currentKey = nullptr;
    m_currentPath.clear();
}

//  key            open key   opened below   new CurrentPath
//  "A\B"          none       RootKey        "A\B"
//  "C"            "A\B"      the open key   "A\B\C"
//  "\X"           "A\B"      RootKey        "X"
//  "" (no create) "A\B"      the open key   "A\B" (a new handle to the same key)
bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string path = key;
    const bool relative = path.empty() || path[0] != '\\';
    if (!relative)
        path.erase(0, 1);
    const HKEY base = m_currentKey && relative ? m_currentKey : RootKey;

    HKEY opened = nullptr;
    bool ok;
    if (!canCreate || path.empty()) {
        ok = RegOpenKeyExA(base, path.c_str(), 0, Access, &opened) == ERROR_SUCCESS;
    } else {
        DWORD disposition = 0;
        ok = RegCreateKeyExA(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr, &opened,
                             &disposition) == ERROR_SUCCESS;
    }
    if (!ok)
        return false;
    if (m_currentKey && relative && !m_currentPath.empty())
        path = path.empty() ? m_currentPath : m_currentPath + "\\" + path;
    ChangeKey(opened, path);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    std::string path = key;
    const bool relative = path.empty() || path[0] != '\\';
    if (!relative)
        path.erase(0, 1);
    const HKEY base = m_currentKey && relative ? m_currentKey : RootKey;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(base, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    Access = KEY_READ;
    if (m_currentKey && relative && !m_currentPath.empty())
        path = path.empty() ? m_currentPath : m_currentPath + "\\" + path;
    ChangeKey(opened, path);
    return true;
}

bool TRegistry::GetDataInfo(const std::string& name, DWORD& type, DWORD& size)
{
    type = REG_NONE;
    size = 0;
    return RegQueryValueExA(m_currentKey, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

DWORD TRegistry::GetData(const std::string& name, void* buffer, DWORD bufSize, DWORD& type)
{
    type = REG_NONE;
    if (RegQueryValueExA(m_currentKey, name.c_str(), nullptr, &type, static_cast<BYTE*>(buffer), &bufSize) !=
        ERROR_SUCCESS)
        raise(GetDataFailed, name);
    return bufSize;
}

void TRegistry::PutData(const std::string& name, const void* data, DWORD size, DWORD type)
{
    if (RegSetValueExA(m_currentKey, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        raise(SetDataFailed, name);
}

bool TRegistry::ValueExists(const std::string& name)
{
    DWORD type, size;
    return GetDataInfo(name, type, size);
}

TRegDataType TRegistry::GetDataType(const std::string& name)
{
    DWORD type, size;
    return GetDataInfo(name, type, size) ? dataTypeOf(type) : TRegDataType::rdUnknown;
}

int TRegistry::GetDataSize(const std::string& name)
{
    DWORD type, size;
    return GetDataInfo(name, type, size) ? static_cast<int>(size) : -1;
}

// Read into a 4-byte buffer: data of more than 4 bytes fails the query itself.
int TRegistry::ReadInteger(const std::string& name)
{
    BYTE bytes[4] = {};
    DWORD type;
    GetData(name, bytes, sizeof bytes, type);
    if (type != REG_DWORD)
        raise(InvalidDataType, name);
    return static_cast<int>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                            static_cast<std::uint32_t>(bytes[2]) << 16 |
                            static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Valid only as REG_BINARY of exactly 8 bytes (an IEEE double, little-endian).
double TRegistry::ReadFloat(const std::string& name)
{
    double value = 0;
    DWORD type;
    const DWORD size = GetData(name, &value, sizeof value, type);
    if (type != REG_BINARY || size != sizeof value)
        raise(InvalidDataType, name);
    return value;
}

// REG_SZ and REG_EXPAND_SZ alike, taken literally, up to the first NUL. A missing value or one of
// size 0 reads as empty text.
std::string TRegistry::ReadString(const std::string& name)
{
    // Another program may grow the value between the size query and the read; the read is then
    // repeated with the new size rather than failed.
    for (int attempt = 0;; ++attempt) {
        const int size = GetDataSize(name);
        if (size <= 0)
            return std::string();
        std::string text(static_cast<std::size_t>(size), '\0');
        DWORD type = REG_NONE;
        DWORD got = static_cast<DWORD>(size);
        const LONG rc = RegQueryValueExA(m_currentKey, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(text.data()), &got);
        if (rc == ERROR_MORE_DATA && attempt < 3)
            continue;
        if (rc != ERROR_SUCCESS)
            raise(GetDataFailed, name);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            raise(InvalidDataType, name);
        text.resize(strnlen(text.data(), got));
        return text;
    }
}

// A missing value reads as 0 bytes and leaves the buffer untouched; binary data (or data of a type the
// class does not know) up to bufSize bytes is read; anything else raises.
int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufSize)
{
    DWORD type, size;
    if (!GetDataInfo(name, type, size))
        return 0;
    const TRegDataType kind = dataTypeOf(type);
    if ((kind != TRegDataType::rdBinary && kind != TRegDataType::rdUnknown) || bufSize < 0 ||
        size > static_cast<DWORD>(bufSize))
        raise(InvalidDataType, name);
    return static_cast<int>(GetData(name, buffer, size, type));
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                           static_cast<BYTE>(v >> 24)};
    PutData(name, bytes, sizeof bytes, REG_DWORD);
}

void TRegistry::WriteFloat(const std::string& name, double value)
{
    PutData(name, &value, sizeof value, REG_BINARY);
}

// Stored with its NUL: the size counts it.
void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    PutData(name, value.c_str(), static_cast<DWORD>(value.size() + 1), REG_SZ);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    PutData(name, value.c_str(), static_cast<DWORD>(value.size() + 1), REG_EXPAND_SZ);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int bufSize)
{
    PutData(name, buffer, static_cast<DWORD>(bufSize < 0 ? 0 : bufSize), REG_BINARY);
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return RegDeleteValueA(m_currentKey, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace vcl
