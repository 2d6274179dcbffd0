// The framework's registry object: one open key below a root, typed reads and writes that raise
// Exception with the framework's messages. Made for one operation and freed at its end (the key is
// closed on destruction).
#pragma once

#include "win32/WinTypes.h"

#include <string>

namespace vcl {

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();  // RootKey = HKEY_CURRENT_USER, no key open
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;  // change only while no key is open
    REGSAM Access = KEY_ALL_ACCESS;    // the access OpenKey asks for; OpenKeyReadOnly sets KEY_READ

    // Opens `key` relative to the open key (or to RootKey when none is open, or when `key` starts with
    // '\'), creating it when `canCreate`. On success the new key replaces the open one; on failure the
    // open key stays open. Never raises.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key with KEY_READ (and keeps that access for later opens).
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    HKEY CurrentKey() const { return m_currentKey; }
    const std::string& CurrentPath() const { return m_currentPath; }

    bool ValueExists(const std::string& name);
    // rdUnknown when the value is missing or of another type.
    TRegDataType GetDataType(const std::string& name);
    // The stored size in bytes, -1 when the value cannot be queried.
    int GetDataSize(const std::string& name);

    // Reads raise "Failed to get data for '%s'" when the query fails (missing value, data larger than
    // the reader's buffer) and "Invalid data type for '%s'" when the type is not the reader's.
    int ReadInteger(const std::string& name);             // REG_DWORD, 4 bytes
    double ReadFloat(const std::string& name);            // REG_BINARY of exactly 8 bytes
    std::string ReadString(const std::string& name);      // REG_SZ or REG_EXPAND_SZ, up to the first NUL
    // REG_BINARY (or a type the class does not know) of at most bufSize bytes; returns the size read,
    // 0 with the buffer untouched when the value is missing.
    int ReadBinaryData(const std::string& name, void* buffer, int bufSize);

    // Writes raise "Failed to set data for '%s'" when the store refuses them.
    void WriteInteger(const std::string& name, int value);
    void WriteFloat(const std::string& name, double value);
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteBinaryData(const std::string& name, const void* buffer, int bufSize);

    // False when the value could not be deleted (also when it was missing).
    bool DeleteValue(const std::string& name);

private:
    void ChangeKey(HKEY key, const std::string& path);
    // RegQueryValueExA of the open key; raises "Failed to get data for '%s'" when the query fails.
    // Returns the size read.
    DWORD GetData(const std::string& name, void* buffer, DWORD bufSize, DWORD& type);
    // RegSetValueExA of the open key; raises "Failed to set data for '%s'" when the write fails.
    void PutData(const std::string& name, const void* data, DWORD size, DWORD type);
    // Type and size of a value without its data; false when it cannot be queried.
    bool GetDataInfo(const std::string& name, DWORD& type, DWORD& size);

    HKEY m_currentKey = nullptr;
    std::string m_currentPath;
};

}  // namespace vcl
