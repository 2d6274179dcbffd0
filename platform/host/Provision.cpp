/*
 * Gives a registry store its starting keys and values, under the local-machine and current-user
 * roots. It does nothing unless the store asks for provisioning. Values already present are kept,
 * so a repeated run fills gaps without undoing changes. A failed step does not stop the later
 * ones, but it leaves the store unmarked.
 */
#include "host/Provision.h"

#include <array>

namespace platform::host {

namespace {

struct Template {
    const char* name;
    DWORD nameCache;
    DWORD pathCache;
};

// The file-system templates as a fresh installation has them.
constexpr std::array<Template, 3> Templates{{
    {"Desktop", 677, 32},
    {"Mobile", 337, 16},
    {"Server", 2729, 64},
}};

// Shifting fixes the byte order whatever the host's own: 677 (0x2A5) gives A5 02 00 00.
std::array<BYTE, 4> littleEndian(DWORD v)
{
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
            static_cast<BYTE>(v >> 24)};
}

// Sets a value only when the key has none of that name.
bool addValue(RegistryStore& store, RegistryStore::KeyId key, const char* name, DWORD type, const BYTE* data,
              std::size_t size)
{
    RegValue existing;
    const LONG rc = store.queryValue(key, name, existing);
    if (rc == ERROR_SUCCESS)
        return true;
    // Only a missing value may be written; after another error the value might exist, so it is
    // left alone.
    if (rc != ERROR_FILE_NOT_FOUND)
        return false;
    return store.setValue(key, name, type, data, size) == ERROR_SUCCESS;
}

bool addKey(RegistryStore& store, RegistryStore::KeyId parent, const char* path, RegistryStore::KeyId& key)
{
    bool created = false;
    return store.createKey(parent, path, key, created) == ERROR_SUCCESS;
}

}  // namespace

void provisionRegistry(RegistryStore& store)
{
    if (!store.needsProvisioning())
        return;
    const auto machine = store.rootKey(Hive::LocalMachine);
    const auto user = store.rootKey(Hive::CurrentUser);
    RegistryStore::KeyId key = 0;
    // Only the key's existence matters here; the id is overwritten by later calls.
    bool ok = addKey(store, machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", key);

    RegistryStore::KeyId templates = 0;
    if (addKey(store, machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\FS Templates", templates)) {
        static const char selected[] = "Desktop";
        // sizeof counts the terminating NUL, so 8 bytes are stored for "Desktop".
        ok &= addValue(store, templates, "", REG_SZ, reinterpret_cast<const BYTE*>(selected), sizeof selected);
        for (const auto& t : Templates) {
            RegistryStore::KeyId sub = 0;
            if (!addKey(store, templates, t.name, sub)) {
                ok = false;
                continue;
            }
            const auto name = littleEndian(t.nameCache), path = littleEndian(t.pathCache);
            // &= does not short-circuit, so this value is tried even after an earlier failure.
            ok &= addValue(store, sub, "NameCache", REG_BINARY, name.data(), name.size());
            ok &= addValue(store, sub, "PathCache", REG_BINARY, path.data(), path.size());
        }
    } else {
        ok = false;
    }

    // The file-system key exists on a fresh machine but holds none of the values the Manager tunes.
    ok &= addKey(store, machine, "SYSTEM\\CurrentControlSet\\Control\\FileSystem", key);
    ok &= addKey(store, user, "Software", key);
    if (ok)
        store.markProvisioned();
}

}  // namespace platform::host
