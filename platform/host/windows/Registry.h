// The registry store on Windows: the real HKEY_CURRENT_USER. The machine's keys that the programs write
// under HKEY_LOCAL_MACHINE are kept per user, below HKEY_CURRENT_USER\Software\Pelmora\Machine, so
// that nothing needs elevation and the live system configuration is never touched; the machine's Run
// key is the user's real Run key, where an autostart entry works without elevation.
#pragma once

#include "services/Registry.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::host {

class WindowsRegistry : public RegistryStore {
public:
    // Where HKEY_LOCAL_MACHINE lives, below HKEY_CURRENT_USER.
    static constexpr const char* MachineKey = "Software\\Pelmora\\Machine";

    // The machine's keys below `machineKey` (tests keep theirs apart with another).
    explicit WindowsRegistry(std::string machineKey = MachineKey);
    // The Run key as the programs name it below HKEY_LOCAL_MACHINE, and the real key it stands for.
    static constexpr const char* MachineRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* UserRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    // The real path below HKEY_CURRENT_USER that `path` (parts separated by '\') of `hive` stands for.
    std::string realPath(Hive hive, std::string_view path) const;

    KeyId rootKey(Hive hive) override;
    LONG openKey(KeyId parent, std::string_view path, KeyId& key) override;
    LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) override;
    LONG deleteKey(KeyId parent, std::string_view path) override;
    LONG queryValue(KeyId key, std::string_view name, RegValue& value) override;
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override;
    LONG deleteValue(KeyId key, std::string_view name) override;
    LONG enumKey(KeyId key, DWORD index, std::string& name) override;
    LONG enumValue(KeyId key, DWORD index, RegValue& value) override;

    // The record of provisioning is a value of the machine key, which no program reads.
    bool needsProvisioning() override;
    LONG markProvisioned() override;

private:
    struct Entry {
        Hive hive;
        std::string path;  // below the hive, normalised: no empty parts
    };
    // The id of `path` below `hive`, made on first use; ids stay valid for the store's life.
    KeyId idOf(Hive hive, const std::string& path);
    // The key `key` and `path` below it, or false for an unknown id.
    bool child(KeyId key, std::string_view path, Entry& out);
    // `missing` when `key` is still there (a root always is), ERROR_KEY_DELETED when it has gone.
    LONG missingOr(const Entry& key, LONG missing);

    const std::string m_machineKey;
    std::mutex m_lock;
    std::vector<Entry> m_entries;                         // by id - 1
    std::map<std::pair<int, std::string>, KeyId> m_ids;  // (hive, lower-case path) to id
};

}  // namespace platform::host
