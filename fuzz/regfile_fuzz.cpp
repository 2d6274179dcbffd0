// The REGEDIT4 reader, writer and importer. Every value read formats back to a line that reads as the
// same value. An import into a real store, whose writes fail from a point the input chooses, either
// fails and leaves the store exactly as it was, or succeeds and leaves exactly what a model of the
// file's keys and values says.
//
// Input: one byte giving the write that fails (0: none), then the file.
#include "FuzzSupport.h"

#include "Import.h"
#include "Machine.h"
#include "RegFile.h"
#include "host/Registry.h"
#include "services/Registry.h"

#include <map>
#include <memory>

namespace {

using platform::RegistryStore;
using KeyId = RegistryStore::KeyId;

// Folds only the ASCII letters, so the result does not depend on the locale and other bytes stay
// as they are. The dump and the model both name keys and values through it, which is what lets the
// two be compared.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A store that passes everything on to a real one, but fails every write from the n-th on.
class FailingStore : public RegistryStore {
public:
    // Keeps a reference only, so the real store has to outlive this one; Setup declares the real
    // store first, and members are destroyed in reverse order.
    explicit FailingStore(RegistryStore& real) : m_real(real) {}
    // Counting starts again at this call: after failFrom(3) two writes pass, and the third and all
    // later ones fail. 0 turns the failures off.
    void failFrom(int n)
    {
        m_failAt = n;
        m_writes = 0;
    }

    KeyId rootKey(platform::Hive hive) override { return m_real.rootKey(hive); }
    LONG openKey(KeyId parent, std::string_view path, KeyId& key) override { return m_real.openKey(parent, path, key); }
    LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) override
    {
        // A failing write returns before the real store is called, so it leaves no part of itself
        // behind.
        return fail() ? ERROR_CANTWRITE : m_real.createKey(parent, path, key, created);
    }
    LONG deleteKey(KeyId parent, std::string_view path) override
    {
        return fail() ? ERROR_CANTWRITE : m_real.deleteKey(parent, path);
    }
    LONG queryValue(KeyId key, std::string_view name, platform::RegValue& value) override
    {
        return m_real.queryValue(key, name, value);
    }
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override
    {
        return fail() ? ERROR_CANTWRITE : m_real.setValue(key, name, type, data, size);
    }
    LONG deleteValue(KeyId key, std::string_view name) override
    {
        return fail() ? ERROR_CANTWRITE : m_real.deleteValue(key, name);
    }
    LONG enumKey(KeyId key, DWORD index, std::string& name) override { return m_real.enumKey(key, index, name); }
    LONG enumValue(KeyId key, DWORD index, platform::RegValue& value) override
    {
        return m_real.enumValue(key, index, value);
    }
    // Transaction calls are neither counted nor failed, so a rollback still reaches the real store
    // after the writes have begun to fail.
    LONG beginTransaction() override { return m_real.beginTransaction(); }
    LONG endTransaction(bool commit) override { return m_real.endTransaction(commit); }

private:
    // While m_failAt is 0 the && stops before the increment, so writes are not counted. Once past
    // the point the count keeps growing, so the failure lasts until the next failFrom.
    bool fail() { return m_failAt > 0 && ++m_writes >= m_failAt; }
    RegistryStore& m_real;
    int m_failAt = 0, m_writes = 0;
};

// The whole store as lower-case key paths ("hkcu\a\b") to their values (lower-case name to type and
// data); every key is listed, also an empty one.
using Values = std::map<std::string, std::pair<DWORD, std::vector<BYTE>>>;
using Dump = std::map<std::string, Values>;

// Records one key and then calls itself for each subkey, extending the path by the subkey's
// lower-case name.
void dumpKey(RegistryStore& store, KeyId key, const std::string& path, Dump& out)
{
    // The indexing itself creates the entry, which is how a key without values gets into the dump.
    Values& values = out[path];
    platform::RegValue v;
    // Any status but success ends the listing, not just the end of the values.
    for (DWORD i = 0; store.enumValue(key, i, v) == ERROR_SUCCESS; ++i)
        values[lower(v.name)] = {v.type, v.data};
    std::string name;
    // The names are collected first, so this key's enumeration is over before any child is opened.
    std::vector<std::string> names;
    for (DWORD i = 0; store.enumKey(key, i, name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    for (const std::string& n : names) {
        KeyId child = 0;
        FUZZ_CHECK(store.openKey(key, n, child) == ERROR_SUCCESS, "a listed key does not open: " + n);
        dumpKey(store, child, path + "\\" + lower(n), out);
    }
}

// Both roots are entered even when empty, so "hkcu" and "hklm" are in every dump.
Dump dump(RegistryStore& store)
{
    Dump out;
    dumpKey(store, store.rootKey(platform::Hive::CurrentUser), "hkcu", out);
    dumpKey(store, store.rootKey(platform::Hive::LocalMachine), "hklm", out);
    return out;
}

// A key's path as the store resolves it: empty parts skipped, without case.
std::string modelPath(const regtool::KeyName& name)
{
    std::string out = name.root == HKEY_CURRENT_USER ? "hkcu" : "hklm";
    std::string_view rest = name.path;
    while (!rest.empty()) {
        // For a path "Software\\Pelmora\" the parts are "Software", an empty one and "Pelmora",
        // giving "hkcu\software\pelmora" under the current user. Without a separator, cut is npos
        // and substr takes the whole rest.
        const std::size_t cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (!part.empty())
            out += "\\" + lower(part);
    }
    return out;
}

// What a successful import leaves: `before` with the file applied in order.
Dump model(Dump store, const std::vector<regtool::FileKey>& keys)
{
    // Order matters: a key removed and then named again ends up with only the values given after
    // the removal.
    for (const regtool::FileKey& key : keys) {
        regtool::KeyName name;
        FUZZ_CHECK(regtool::parseKeyName(key.name, name), "an imported key name does not parse");
        const std::string path = modelPath(name);
        if (key.remove) {
            // The separator in the prefix keeps siblings apart: removing "hkcu\a" takes "hkcu\a\b"
            // along but leaves "hkcu\ab". The iterator moves on through what erase returns, since
            // the erased one is no longer valid.
            for (auto it = store.begin(); it != store.end();)
                it = it->first == path || it->first.rfind(path + "\\", 0) == 0 ? store.erase(it) : std::next(it);
            continue;
        }
        // Creating a key creates its ancestors too: for "hkcu\a\b" this enters "hkcu" and
        // "hkcu\a", and the line after the loop enters the full path. Entries already there keep
        // their values.
        for (std::size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
            store[path.substr(0, cut)];
        Values& values = store[path];
        for (const regtool::FileValue& v : key.values) {
            // Removing a name that is not there changes nothing, and a later value of the same
            // name replaces the earlier one, type included.
            if (v.remove)
                values.erase(lower(v.name));
            else
                values[lower(v.name)] = {v.type, v.data};
        }
    }
    return store;
}

struct Setup {
    std::unique_ptr<platform::host::SqliteRegistry> real;
    std::unique_ptr<FailingStore> store;
    Setup()
    {
        std::string error;
        real = platform::host::SqliteRegistry::open(fuzz::scratch() / "registry.db", error);
        FUZZ_CHECK(real != nullptr, error);
        store = std::make_unique<FailingStore>(*real);
        // Code that finds the registry through the installed machine gets the failing store, not
        // the real one behind it.
        platform::Machine m;
        m.registry = store.get();
        platform::installMachine(m);
    }

    // Every exec starts from the same small store.
    void reset()
    {
        // Clears the failure point and the count left by the previous input.
        store->failFrom(0);
        for (platform::Hive hive : {platform::Hive::CurrentUser, platform::Hive::LocalMachine}) {
            const KeyId root = real->rootKey(hive);
            std::string name;
            // Index 0 is asked for each time because a deletion moves the remaining keys up; a
            // rising index would skip some.
            while (real->enumKey(root, 0, name) == ERROR_SUCCESS)
                FUZZ_CHECK(real->deleteKey(root, name) == ERROR_SUCCESS, "cannot clear the store");
            platform::RegValue v;
            while (real->enumValue(root, 0, v) == ERROR_SUCCESS)
                FUZZ_CHECK(real->deleteValue(root, v.name) == ERROR_SUCCESS, "cannot clear the store");
        }
        // The seed goes straight to the real store. It gives both hives something an import can
        // overwrite, remove or has to leave alone.
        KeyId key = 0;
        bool created = false;
        real->createKey(real->rootKey(platform::Hive::CurrentUser), "Software\\Pelmora", key, created);
        const BYTE one[4] = {1, 0, 0, 0};
        real->setValue(key, "Update", REG_DWORD, one, sizeof one);
        // The size of 6 is the five characters and the terminating NUL.
        real->setValue(key, "Music", REG_SZ, reinterpret_cast<const BYTE*>("a.wav"), 6);
        real->createKey(real->rootKey(platform::Hive::LocalMachine), "SYSTEM\\CurrentControlSet", key, created);
        // An empty name means the key's default value; only the first two bytes of the array are
        // stored.
        real->setValue(key, "", REG_BINARY, one, 2);
    }
};

// Each value is written alone into a small file under a fixed key, so a mismatch points at that
// one value. Removals are skipped.
void checkRoundTrip(const std::vector<regtool::FileKey>& keys)
{
    for (const regtool::FileKey& key : keys) {
        for (const regtool::FileValue& v : key.values) {
            if (v.remove)
                continue;
            const std::string text = std::string(regtool::Header) + "\n[HKEY_CURRENT_USER\\x]\n" + regtool::formatValue(v) + "\n";
            std::vector<regtool::FileKey> again;
            std::string error;
            FUZZ_CHECK(regtool::parseFile(text, again, error), "a formatted value does not read back: " + error);
            // Catches a name or data that, once formatted, spills into a second key or value.
            FUZZ_CHECK(again.size() == 1 && again[0].values.size() == 1, "a formatted value reads as more");
            const regtool::FileValue& w = again[0].values[0];
            FUZZ_CHECK(w.name == v.name && w.type == v.type && w.data == v.data && !w.remove,
                       "a formatted value reads back different: " + text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept, so the database is opened once per process and reset()
    // has to undo what each input left.
    static Setup s;
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<regtool::FileKey> keys;
    std::string error;
    if (!regtool::parseFile(text, keys, error))
        return 0;
    checkRoundTrip(keys);

    s.reset();
    // Taken from the real store after the reset and before failures are armed, so it is the state
    // a failed import has to return to.
    const Dump before = dump(*s.real);
    // The byte allows a failure at writes 1 to 255. An import that makes fewer writes than that
    // never meets it and is held to the model instead.
    s.store->failFrom(data[0]);
    const bool ok = regtool::importKeys(keys, *s.store, error);
    s.store->failFrom(0);
    const Dump after = dump(*s.real);
    if (!ok)
        FUZZ_CHECK(after == before, "a failed import changed the store: " + error);
    else
        FUZZ_CHECK(after == model(before, keys), "the store does not hold what the file says");
    return 0;
}
