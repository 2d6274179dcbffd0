/*
 * Maps the programs' two hives onto keys below the real HKEY_CURRENT_USER and hands out numeric
 * ids instead of open handles. An id stands for a hive and a normalised path; an operation turns
 * it back into that pair, translates it with realPath and opens the real key just for the call, so
 * a key deleted meanwhile is noticed on its next use. The id tables are shared, and the operations
 * on keys hold m_lock from start to end. The two provisioning methods work on the machine key
 * directly and need no id.
 */
#include "host/windows/Registry.h"

#include "bridge/Registry.h"

#include <algorithm>
#include <cctype>

namespace platform::host {

namespace {

// Folds case byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 127 are where char is signed.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "a\\b\" and "\a\b" are "a\b": the parts, joined by one '\'.
std::string normalise(std::string_view path)
{
    std::string out;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (part.empty())
            continue;
        if (!out.empty())
            out += '\\';
        out += part;
    }
    return out;
}

std::string join(const std::string& parent, const std::string& rest)
{
    if (parent.empty())
        return rest;
    return rest.empty() ? parent : parent + '\\' + rest;
}

// An open real key, closed at the end of the scope.
class OpenKey {
public:
    ~OpenKey() { bridge::closeKey(m_key); }
    LONG open(const std::string& path) { return bridge::openUserKey(path, m_key); }
    LONG create(const std::string& path, bool& created) { return bridge::createUserKey(path, m_key, created); }
    bridge::RealKey get() const { return m_key; }

private:
    bridge::RealKey m_key = 0;
};

// Opens the real key of `key`: ERROR_KEY_DELETED when it has gone. A hive's root is never deleted:
// when its real key is not there yet (the machine key is made with its first key), it is missing
// (ERROR_FILE_NOT_FOUND), or made when `makeRoot`.
LONG openEntry(const std::string& path, const std::string& real, OpenKey& key, bool makeRoot)
{
    bool created = false;
    // Only a root is made here. An ordinary key that is missing stays missing, so that a write
    // through an old id cannot bring a deleted key back.
    const LONG rc = path.empty() && makeRoot ? key.create(real, created) : key.open(real);
    return rc == ERROR_FILE_NOT_FOUND && !path.empty() ? ERROR_KEY_DELETED : rc;
}

bool lessWithoutCase(const std::string& a, const std::string& b) { return lower(a) < lower(b); }

constexpr const char* kProvisioned = "Provisioned";

}  // namespace

WindowsRegistry::WindowsRegistry(std::string machineKey) : m_machineKey(std::move(machineKey)) {}

std::string WindowsRegistry::realPath(Hive hive, std::string_view path) const
{
    const std::string normal = normalise(path);
    if (hive == Hive::CurrentUser)
        return normal;
    const std::string run = MachineRunKey;
    // The Run key is matched without case and only as a whole part: a path ending in \Run\Foo
    // becomes UserRunKey plus \Foo, while one ending in \RunOnce has 'O' where the separator must
    // be and goes below the machine key. A path shorter than the Run key cannot equal it, so the
    // character after it is read only when there is one.
    const std::string head = lower(normal.substr(0, run.size()));
    if (head == lower(run) && (normal.size() == run.size() || normal[run.size()] == '\\'))
        return UserRunKey + normal.substr(run.size());
    return join(m_machineKey, normal);
}

// Looks the path up in lower case, so two spellings of one key share an id; m_entries keeps the
// spelling seen first. Callers hold m_lock.
RegistryStore::KeyId WindowsRegistry::idOf(Hive hive, const std::string& path)
{
    const auto slot = std::make_pair(static_cast<int>(hive), lower(path));
    if (auto it = m_ids.find(slot); it != m_ids.end())
        return it->second;
    m_entries.push_back({hive, path});
    // The size after the push is the new id: the first entry gets 1 and is found again at index 0.
    // Entries are never removed, so ids do not shift, and a key deleted and made again keeps its
    // id.
    const KeyId id = static_cast<KeyId>(m_entries.size());
    m_ids.emplace(slot, id);
    return id;
}

// Works on the id tables alone and does not look whether the real key exists. An empty path gives
// the key itself, which is how the value methods find their entry. Callers hold m_lock.
bool WindowsRegistry::child(KeyId key, std::string_view path, Entry& out)
{
    if (key < 1 || key > static_cast<KeyId>(m_entries.size()))
        return false;
    const Entry& parent = m_entries[static_cast<std::size_t>(key - 1)];
    out = {parent.hive, join(parent.path, normalise(path))};
    return true;
}

// Tells a missing subkey from a deleted parent by opening the parent itself. Only
// ERROR_FILE_NOT_FOUND counts as deleted; another failure to open it still gives `missing`.
LONG WindowsRegistry::missingOr(const Entry& key, LONG missing)
{
    // A hive's root is never deleted, though the machine key that holds one is made only with its
    // first key.
    if (key.path.empty())
        return missing;
    OpenKey real;
    const LONG rc = real.open(realPath(key.hive, key.path));
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : missing;
}

RegistryStore::KeyId WindowsRegistry::rootKey(Hive hive)
{
    std::lock_guard guard(m_lock);
    return idOf(hive, "");
}

LONG WindowsRegistry::openKey(KeyId parent, std::string_view path, KeyId& key)
{
    std::lock_guard guard(m_lock);
    Entry wanted, of;
    if (!child(parent, path, wanted) || !child(parent, "", of))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    const LONG rc = real.open(realPath(wanted.hive, wanted.path));
    // Either the wanted key or its parent may be the one that is missing, and the caller gets a
    // different code for each. `key` is set only on success.
    if (rc == ERROR_FILE_NOT_FOUND)
        return missingOr(of, rc);
    if (rc != ERROR_SUCCESS)
        return rc;
    key = idOf(wanted.hive, wanted.path);
    return ERROR_SUCCESS;
}

LONG WindowsRegistry::createKey(KeyId parent, std::string_view path, KeyId& key, bool& created)
{
    std::lock_guard guard(m_lock);
    Entry wanted, of;
    if (!child(parent, path, wanted) || !child(parent, "", of))
        return ERROR_INVALID_HANDLE;
    // A key is not made again below a parent that was deleted meanwhile.
    if (const LONG rc = missingOr(of, ERROR_SUCCESS); rc != ERROR_SUCCESS)
        return rc;
    OpenKey real;
    if (const LONG rc = real.create(realPath(wanted.hive, wanted.path), created); rc != ERROR_SUCCESS)
        return rc;
    if (wanted.hive == Hive::LocalMachine && realPath(wanted.hive, wanted.path).rfind(UserRunKey, 0) == 0) {
        // The machine's Run key is the user's, elsewhere; its name is kept below its machine parent
        // too, so that listing that parent names it as on Windows.
        OpenKey name;
        bool made = false;
        name.create(join(m_machineKey, normalise(MachineRunKey)), made);
    }
    key = idOf(wanted.hive, wanted.path);
    return ERROR_SUCCESS;
}

LONG WindowsRegistry::deleteKey(KeyId parent, std::string_view path)
{
    std::lock_guard guard(m_lock);
    Entry wanted;
    if (!child(parent, path, wanted))
        return ERROR_INVALID_HANDLE;
    if (wanted.path.empty())
        return ERROR_ACCESS_DENIED;  // a hive's root stays
    // Ids of a deleted key stay in the tables; using one gives ERROR_KEY_DELETED until the key is
    // made again.
    return bridge::deleteUserTree(realPath(wanted.hive, wanted.path));
}

LONG WindowsRegistry::queryValue(KeyId key, std::string_view name, RegValue& value)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    if (!child(key, "", entry))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    if (const LONG rc = openEntry(entry.path, realPath(entry.hive, entry.path), real, false); rc != ERROR_SUCCESS)
        return rc;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    const LONG rc = bridge::queryValue(real.get(), std::string(name), type, data);
    if (rc != ERROR_SUCCESS)
        return rc;
    value.name = std::string(name);
    value.type = type;
    value.data.assign(data.begin(), data.end());
    return ERROR_SUCCESS;
}

LONG WindowsRegistry::setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    if (!child(key, "", entry))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    // Only this method passes true for makeRoot: a value may be written to the machine root before
    // any key has been created below it.
    if (const LONG rc = openEntry(entry.path, realPath(entry.hive, entry.path), real, true); rc != ERROR_SUCCESS)
        return rc;
    return bridge::setValue(real.get(), std::string(name), type, data, size);
}

LONG WindowsRegistry::deleteValue(KeyId key, std::string_view name)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    if (!child(key, "", entry))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    if (const LONG rc = openEntry(entry.path, realPath(entry.hive, entry.path), real, false); rc != ERROR_SUCCESS)
        return rc;
    return bridge::deleteValue(real.get(), std::string(name));
}

// The registry lists subkeys in its own order; the store's contract is by name without case, so the
// whole list is read and sorted for each call. Keys here have a handful of entries.
LONG WindowsRegistry::enumKey(KeyId key, DWORD index, std::string& name)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    if (!child(key, "", entry))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    // A root whose real key is not made yet lists as empty instead of failing; a deleted key comes
    // back from openEntry as ERROR_KEY_DELETED and is passed on.
    if (const LONG rc = openEntry(entry.path, realPath(entry.hive, entry.path), real, false); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : rc;
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
        std::string n;
        const LONG rc = bridge::enumKey(real.get(), i, n);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return rc;
        // The machine key is where the other hive lives, not a key of this one.
        if (!(entry.hive == Hive::CurrentUser && lower(join(entry.path, n)) == lower(m_machineKey)))
            names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end(), lessWithoutCase);
    // An index holds only while the list is unchanged: deleting entry 0 moves the next one down to
    // 0, so a caller that deletes while counting up skips entries.
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    name = names[index];
    return ERROR_SUCCESS;
}

LONG WindowsRegistry::enumValue(KeyId key, DWORD index, RegValue& value)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    if (!child(key, "", entry))
        return ERROR_INVALID_HANDLE;
    OpenKey real;
    if (const LONG rc = openEntry(entry.path, realPath(entry.hive, entry.path), real, false); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : rc;
    std::vector<RegValue> values;
    for (std::uint32_t i = 0;; ++i) {
        std::string n;
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        const LONG rc = bridge::enumValue(real.get(), i, n, type, data);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return rc;
        // The provisioning mark sits among the machine root's values and is left out of the list;
        // a value of the same name in another key or in the user's hive is still listed.
        if (entry.hive == Hive::LocalMachine && entry.path.empty() && lower(n) == lower(kProvisioned))
            continue;
        values.push_back({std::move(n), type, std::vector<BYTE>(data.begin(), data.end())});
    }
    std::sort(values.begin(), values.end(),
              [](const RegValue& a, const RegValue& b) { return lessWithoutCase(a.name, b.name); });
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    value = values[index];
    return ERROR_SUCCESS;
}

// Only the mark's presence counts, not its number, and a machine key that cannot be opened, for
// whatever reason, counts as not provisioned. No lock is taken, as the only member read is the
// const m_machineKey.
bool WindowsRegistry::needsProvisioning()
{
    OpenKey real;
    if (real.open(m_machineKey) != ERROR_SUCCESS)
        return true;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    return bridge::queryValue(real.get(), kProvisioned, type, data) != ERROR_SUCCESS;
}

LONG WindowsRegistry::markProvisioned()
{
    OpenKey real;
    bool created = false;
    if (const LONG rc = real.create(m_machineKey, created); rc != ERROR_SUCCESS)
        return rc;
    // A REG_DWORD is stored low byte first, so these bytes are the number 1.
    const unsigned char one[4] = {1, 0, 0, 0};
    return bridge::setValue(real.get(), kProvisioned, REG_DWORD, one, sizeof one);
}

}  // namespace platform::host
