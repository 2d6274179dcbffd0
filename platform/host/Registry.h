// The registry hives of the host machine: one SQLite database in the prefix holding HKEY_CURRENT_USER
// and HKEY_LOCAL_MACHINE, shared by every program of the machine at once.
#pragma once

#include "host/RegistryCache.h"
#include "host/WriteWatch.h"
#include "services/Registry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::host {

// Keys and values live in two tables; names are found through a lower-case copy (ASCII case folding)
// and keep the case they were created with. The database runs in WAL mode with a busy timeout, so
// readers never wait for a writer and two writers take turns. Every write is one transaction (or a
// part of the caller's, see beginTransaction): a value is stored whole or not at all, and a process killed in the middle of a write leaves the store as it
// was before that write. A key id stays unique for the life of the database, so an id whose key was
// deleted answers ERROR_KEY_DELETED and never names another key.
//
// Reads are answered from memory while nothing has been written: the tray monitor asks for the same
// key and value every second, and they change a few times a day. An inotify watch on the database and
// its WAL, set at opening, tells of another process's writes; this connection's own writes, and the
// end of a caller's transaction, clear what was kept. A writer's event comes a moment before its commit
// is visible to readers, so after an event nothing is kept again until the database is seen without a
// writer (a BEGIN IMMEDIATE that does not wait). Inside a transaction, and where the files cannot be
// watched, every read goes to the database.
class SqliteRegistry : public RegistryStore {
public:
    // Opens `file`, creating it (mode 0600) with empty hives when it does not exist or is empty. A file
    // that is not a database, is damaged, or holds another program's tables is left exactly as it is:
    // the result is null and `error` names the file and the reason.
    static std::unique_ptr<SqliteRegistry> open(const std::filesystem::path& file, std::string& error);

    ~SqliteRegistry() override;
    SqliteRegistry(const SqliteRegistry&) = delete;
    SqliteRegistry& operator=(const SqliteRegistry&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    // True until markProvisioned() has run on this database (also when a process died while adding a
    // fresh machine's keys); the record lives in the database, not in the hives.
    bool needsProvisioning() override;
    LONG markProvisioned() override;

    KeyId rootKey(Hive hive) override;
    LONG openKey(KeyId parent, std::string_view path, KeyId& key) override;
    LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) override;
    LONG deleteKey(KeyId parent, std::string_view path) override;
    LONG queryValue(KeyId key, std::string_view name, RegValue& value) override;
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override;
    LONG deleteValue(KeyId key, std::string_view name) override;
    LONG enumKey(KeyId key, DWORD index, std::string& name) override;
    LONG enumValue(KeyId key, DWORD index, RegValue& value) override;
    // One IMMEDIATE transaction on this connection: it holds the database's write lock until it ends,
    // and the writes of every thread of this process join it. Inside it a write of several steps
    // (createKey) is a savepoint, so a failed write still undoes only itself.
    LONG beginTransaction() override;
    LONG endTransaction(bool commit) override;

    // For tests: whether reads may be answered from memory (the store's files are watched for writes),
    // and how many lookups have gone to the database.
    bool watched();
    std::uint64_t storeLookups();

private:
    class Statement;

    SqliteRegistry(sqlite3* db, std::filesystem::path file);
    bool prepareAll(std::string& error);

    // The steps behind the interface, called with m_lock held. `missing` is the result for a key or
    // value that is not there.
    LONG keyExists(KeyId key, bool& exists);
    LONG findChild(KeyId parent, std::string_view lname, KeyId& child);
    LONG resolve(KeyId parent, std::string_view path, KeyId& key);
    LONG missingOr(KeyId key, LONG missing);
    int lookupValue(KeyId key, std::string_view lname, RegValue& value);
    void watchWrites();
    bool cacheReady();
    bool noWriterBusy();
    void forget();
    bool transactionLost();
    LONG begin();
    LONG commit();
    void rollback();

    sqlite3* m_db;
    std::filesystem::path m_file;
    std::mutex m_lock;
    bool m_inTransaction = false;  // a caller's transaction is open (beginTransaction)

    // Lookups answered from memory. The store's files are watched for writes of every process; after
    // one, nothing is kept until no writer holds the database (cacheReady). Without a watch, every
    // lookup goes to the database.
    std::unique_ptr<WriteWatch> m_watch;
    RegistryCache m_cache;
    bool m_confirmed = false;  // no writer has held the database since the last write seen
    bool m_cacheOn = false;    // this call may use and fill m_cache (set at the start of each call)
    std::uint64_t m_storeLookups = 0;
    std::unique_ptr<Statement> m_findChild, m_keyExists, m_insertKey, m_deleteKey, m_queryValue, m_setValue,
        m_deleteValue, m_enumKey, m_enumValue, m_begin, m_commit, m_rollback, m_provisioned, m_markProvisioned;
};

}  // namespace platform::host
