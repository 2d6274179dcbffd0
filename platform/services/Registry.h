// The registry hives (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) as a store of keys and typed values,
// and the dynamic roots whose values are made on each query. The Reg* functions of win32/ keep the
// handle table and the argument checks; a store only stores.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

struct RegValue {
    std::string name;  // the case it was created with
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Every result is a Win32 error code: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key or value,
// ERROR_KEY_DELETED for a key deleted since it was opened, ERROR_BADDB / ERROR_CANTREAD /
// ERROR_CANTWRITE when the store itself fails. Key and value names compare without regard to case
// and keep the case they were created with. Paths are relative, their parts separated by '\'.
class RegistryStore {
public:
    using KeyId = std::int64_t;

    virtual ~RegistryStore() = default;

    // The key that a hive's predefined handle stands for.
    virtual KeyId rootKey(Hive hive) = 0;
    // Opens the existing key `path` below `parent` (an empty path opens `parent` itself).
    virtual LONG openKey(KeyId parent, std::string_view path, KeyId& key) = 0;
    // Opens `path` below `parent`, creating each missing part; `created` tells whether the last part
    // was new.
    virtual LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) = 0;
    // Deletes `path` below `parent` with all its subkeys and values.
    virtual LONG deleteKey(KeyId parent, std::string_view path) = 0;
    // Reads a value whole. The empty name is the key's default value.
    virtual LONG queryValue(KeyId key, std::string_view name, RegValue& value) = 0;
    // Stores a value whole, replacing any value of that name; never leaves a torn value behind.
    virtual LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) = 0;
    virtual LONG deleteValue(KeyId key, std::string_view name) = 0;
    // The index-th subkey / value in a stable order (by name without case); ERROR_NO_MORE_ITEMS past
    // the end.
    virtual LONG enumKey(KeyId key, DWORD index, std::string& name) = 0;
    virtual LONG enumValue(KeyId key, DWORD index, RegValue& value) = 0;

    // Makes the writes that follow, up to endTransaction(), one write: they land together when it
    // commits, and none of them lands when it does not or when the process dies before. Other
    // processes see none of them until then, and their writes wait meanwhile as for any write.
    // Transactions do not nest (ERROR_INVALID_PARAMETER); a store that cannot group its writes
    // answers ERROR_CALL_NOT_IMPLEMENTED.
    virtual LONG beginTransaction() { return ERROR_CALL_NOT_IMPLEMENTED; }
    // Commits (`commit` true) or undoes the writes since beginTransaction(). A failed commit undoes
    // them too. ERROR_INVALID_PARAMETER when no transaction is open.
    virtual LONG endTransaction(bool commit)
    {
        (void)commit;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }

    // Whether the keys and values of a fresh machine are still to be added (host/Provision.h), and the
    // record that they have been, so that what a user deletes afterwards stays deleted. A store that
    // keeps no such record is provisioned each time it is asked to be.
    virtual bool needsProvisioning() { return true; }
    virtual LONG markProvisioned() { return ERROR_SUCCESS; }
};

// A predefined root whose keys and values are computed when asked for (HKEY_PERFORMANCE_DATA,
// HKEY_DYN_DATA). Results follow RegQueryValueExA: ERROR_MORE_DATA with the needed size in *cbData
// when `data` is too small.
class DynamicRegistryRoot {
public:
    virtual ~DynamicRegistryRoot() = default;
    // ERROR_SUCCESS when `path` names a key of this root.
    virtual LONG openKey(std::string_view path) = 0;
    virtual LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                            DWORD* cbData) = 0;
};

}  // namespace platform
