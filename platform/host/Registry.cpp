// The registry hives in one SQLite database. Reads are single prepared primary-key lookups; a write is
// one statement or one IMMEDIATE transaction, so it lands whole or not at all.
#include "host/Registry.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::host {

namespace {

// Marks our databases ("PLMR") in the file header, so that another program's database is never taken
// for an empty store and written into.
constexpr std::int32_t ApplicationId = 0x504C4D52;

constexpr RegistryStore::KeyId CurrentUserRoot = 1;
constexpr RegistryStore::KeyId LocalMachineRoot = 2;

constexpr int BusyTimeoutMs = 5000;

const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    lname TEXT NOT NULL,
    UNIQUE (parent, lname)
);
CREATE TABLE IF NOT EXISTS key_values (
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    lname TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (key, lname)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (
    name TEXT PRIMARY KEY,
    value
);
INSERT OR IGNORE INTO keys (id, parent, name, lname) VALUES
    (1, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),
    (2, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
INSERT OR IGNORE INTO meta (name, value) VALUES ('format', 1);
PRAGMA application_id = 1347177810;
)sql";
static_assert(ApplicationId == 1347177810);

// Names compare without regard to case, ASCII letters only, as the hives always did for the names the
// programs use.
std::string fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A store failure as the registry reports it: a damaged file is a bad database, anything else (a lock
// held past the timeout, a full disk, an I/O error) a failed read or write.
LONG storeError(int rc, bool writing)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    default:
        return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

std::string errorText(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : errorText(db);
    sqlite3_free(message);
    return false;
}

enum class Content { Empty, Ours, Foreign, Damaged };

// Looks at a database through a read-only connection, which can neither write the file nor roll back
// a journal left in it.
Content inspect(sqlite3* db, std::string& why)
{
    sqlite3_stmt* stmt = nullptr;
    auto single = [&](const char* sql, std::int64_t& out) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            why = errorText(db);
            return false;
        }
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            out = sqlite3_column_int64(stmt, 0);
        else
            why = errorText(db);
        sqlite3_finalize(stmt);
        return rc == SQLITE_ROW;
    };

    std::int64_t appId = 0, tables = 0;
    if (!single("PRAGMA application_id", appId) || !single("SELECT count(*) FROM sqlite_master", tables))
        return Content::Damaged;
    if (tables == 0)
        return Content::Empty;
    if (appId != ApplicationId)
        return Content::Foreign;

    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) {
        why = errorText(db);
        return Content::Damaged;
    }
    // The first finding tells the reason; a "*** in database main ***" heading is skipped.
    std::string first;
    int rows = 0, rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text && std::strncmp(text, "***", 3) == 0)
            text = std::strchr(text, '\n') ? std::strchr(text, '\n') + 1 : nullptr;
        if (first.empty() && text && *text)
            first = text;
    }
    if (rc != SQLITE_DONE)
        why = errorText(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return Content::Damaged;
    if (rows != 1 || first != "ok") {
        why = first.empty() ? "the integrity check failed" : first;
        return Content::Damaged;
    }
    return Content::Ours;
}

void bindText(sqlite3_stmt* stmt, int index, std::string_view text)
{
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

void columnBlob(sqlite3_stmt* stmt, int column, std::vector<BYTE>& out)
{
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
    out.assign(data, data ? data + size : data);
}

// Steps a statement whose row is (name, type, data) into `value`: SQLITE_ROW with the value filled,
// SQLITE_DONE when there is none, or the error.
int readValueRow(sqlite3_stmt* stmt, RegValue& value)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        value.name = columnText(stmt, 0);
        value.type = static_cast<DWORD>(sqlite3_column_int64(stmt, 1));
        columnBlob(stmt, 2, value.data);
    }
    return rc;
}

}  // namespace

// A prepared statement kept on the connection for its whole life; use() resets it when the scope ends,
// so that no statement holds a read transaction open between calls.
class SqliteRegistry::Statement {
public:
    Statement(sqlite3* db, const char* sql, std::string& error)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            error = errorText(db);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_stmt != nullptr; }

    class Use {
    public:
        explicit Use(sqlite3_stmt* stmt) : m_stmt(stmt) {}
        ~Use() { sqlite3_reset(m_stmt); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        sqlite3_stmt* operator*() const { return m_stmt; }

    private:
        sqlite3_stmt* m_stmt;
    };
    Use use() { return Use(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

std::unique_ptr<SqliteRegistry> SqliteRegistry::open(const std::filesystem::path& file, std::string& error)
{
    const std::string name = file.string();
    const std::string damaged = "The settings store " + name + " is damaged or not a database: ";

    // Programs that open the store at the same moment take turns: a new store is made whole by one of
    // them before another looks at it. (A database file of zero bytes whose first pages still sit in
    // the WAL looks to a second opener like an empty database with a stale WAL, which it deletes.) The
    // lock is on the folder, so that no descriptor of the database file is opened and closed beside
    // SQLite's own, which would drop its locks.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = "Cannot open the settings store " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    struct FolderLock {
        int fd;
        ~FolderLock()
        {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } folderLock{dirFd};
    while (::flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {
    }

    // A new store is private to its user from the first byte; SQLite gives its WAL and shared-memory
    // files the mode of the database file.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST) {
        error = "Cannot create the settings store " + name + ": " + std::strerror(errno);
        return nullptr;
    }

    // Looking into a WAL-mode file makes its -wal and -shm companions; a file that is refused is left
    // as it was found, without them.
    const std::filesystem::path companions[] = {name + "-wal", name + "-shm"};
    bool existed[2];
    for (int i = 0; i < 2; ++i) {
        std::error_code ec;
        existed[i] = std::filesystem::exists(std::filesystem::symlink_status(companions[i], ec));
    }
    auto removeCompanions = [&] {
        std::error_code ec;
        if (!existed[0] && std::filesystem::file_size(companions[0], ec) == 0 && !ec)
            std::filesystem::remove(companions[0], ec);
        if (!existed[1])
            std::filesystem::remove(companions[1], ec);
    };

    Content content;
    {
        sqlite3* ro = nullptr;
        if (sqlite3_open_v2(name.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            error = "Cannot open the settings store " + name + ": " + errorText(ro);
            sqlite3_close(ro);
            removeCompanions();
            return nullptr;
        }
        sqlite3_busy_timeout(ro, BusyTimeoutMs);
        std::string why;
        content = inspect(ro, why);
        sqlite3_close(ro);
        if (content == Content::Damaged || content == Content::Foreign) {
            error = damaged + (content == Content::Damaged ? why : "it holds another program's tables");
            removeCompanions();
            return nullptr;
        }
    }

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = "Cannot open the settings store " + name + ": " + errorText(db);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteRegistry> store(new SqliteRegistry(db, file));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);

    std::string why;
    // Commits need no fsync of their own in WAL mode with synchronous=NORMAL; a killed process still
    // loses nothing it committed, and a crash of the machine at worst the last commits, never the file.
    if (!exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", why)) {
        error = "Cannot open the settings store " + name + ": " + why;
        return nullptr;
    }
    if (content == Content::Empty) {
        // The tables are made in one transaction, then moved from the WAL into the database file, so
        // that the file is never again empty for the next opener.
        bool ok = exec(db, "BEGIN IMMEDIATE", why);
        if (ok) {
            ok = exec(db, Schema, why);
            std::string ignored;
            ok = ok ? exec(db, "COMMIT", why) : (exec(db, "ROLLBACK", ignored), false);
        }
        ok = ok && exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", why);
        if (!ok) {
            error = "Cannot create the settings store " + name + ": " + why;
            return nullptr;
        }
    }
    if (!store->prepareAll(why)) {
        error = damaged + why;
        return nullptr;
    }
    store->watchWrites();
    return store;
}

SqliteRegistry::SqliteRegistry(sqlite3* db, std::filesystem::path file) : m_db(db), m_file(std::move(file)) {}

SqliteRegistry::~SqliteRegistry()
{
    for (auto* s : {&m_findChild, &m_keyExists, &m_insertKey, &m_deleteKey, &m_queryValue, &m_setValue,
                    &m_deleteValue, &m_enumKey, &m_enumValue, &m_begin, &m_commit, &m_rollback, &m_provisioned,
                    &m_markProvisioned})
        s->reset();
    sqlite3_close(m_db);
}

bool SqliteRegistry::prepareAll(std::string& error)
{
    const struct {
        std::unique_ptr<Statement>* statement;
        const char* sql;
    } table[] = {
        {&m_findChild, "SELECT id FROM keys WHERE parent = ?1 AND lname = ?2"},
        {&m_keyExists, "SELECT 1 FROM keys WHERE id = ?1"},
        {&m_insertKey, "INSERT INTO keys (parent, name, lname) VALUES (?1, ?2, ?3)"},
        {&m_deleteKey, "DELETE FROM keys WHERE id = ?1"},
        {&m_queryValue, "SELECT name, type, data FROM key_values WHERE key = ?1 AND lname = ?2"},
        {&m_setValue, "INSERT INTO key_values (key, name, lname, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT (key, lname) DO UPDATE SET type = excluded.type, data = excluded.data"},
        {&m_deleteValue, "DELETE FROM key_values WHERE key = ?1 AND lname = ?2"},
        {&m_enumKey, "SELECT name FROM keys WHERE parent = ?1 ORDER BY lname LIMIT 1 OFFSET ?2"},
        {&m_enumValue, "SELECT name, type, data FROM key_values WHERE key = ?1 ORDER BY lname LIMIT 1 OFFSET ?2"},
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
        {&m_rollback, "ROLLBACK"},
        {&m_provisioned, "SELECT 1 FROM meta WHERE name = 'provisioned'"},
        {&m_markProvisioned, "INSERT OR REPLACE INTO meta (name, value) VALUES ('provisioned', 1)"},
    };
    for (const auto& entry : table) {
        *entry.statement = std::make_unique<Statement>(m_db, entry.sql, error);
        if (!(*entry.statement)->ok())
            return false;
    }
    return true;
}

bool SqliteRegistry::needsProvisioning()
{
    std::lock_guard guard(m_lock);
    auto s = m_provisioned->use();
    return sqlite3_step(*s) == SQLITE_DONE;
}

LONG SqliteRegistry::markProvisioned()
{
    std::lock_guard guard(m_lock);
    forget();
    auto s = m_markProvisioned->use();
    const int rc = sqlite3_step(*s);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : storeError(rc, true);
}

RegistryStore::KeyId SqliteRegistry::rootKey(Hive hive)
{
    return hive == Hive::CurrentUser ? CurrentUserRoot : LocalMachineRoot;
}

LONG SqliteRegistry::keyExists(KeyId key, bool& exists)
{
    if (const bool* kept = m_cacheOn ? m_cache.keyExists(key) : nullptr) {
        exists = *kept;
        return ERROR_SUCCESS;
    }
    ++m_storeLookups;
    auto s = m_keyExists->use();
    sqlite3_bind_int64(*s, 1, key);
    const int rc = sqlite3_step(*s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return storeError(rc, false);
    exists = rc == SQLITE_ROW;
    if (m_cacheOn)
        m_cache.keepKeyExists(key, exists);
    return ERROR_SUCCESS;
}

// `missing` when `key` is still there, ERROR_KEY_DELETED when it has gone.
LONG SqliteRegistry::missingOr(KeyId key, LONG missing)
{
    bool exists = false;
    if (const LONG rc = keyExists(key, exists); rc != ERROR_SUCCESS)
        return rc;
    return exists ? missing : ERROR_KEY_DELETED;
}

LONG SqliteRegistry::findChild(KeyId parent, std::string_view lname, KeyId& child)
{
    if (const auto* kept = m_cacheOn ? m_cache.child(parent, lname) : nullptr) {
        if (!*kept)
            return ERROR_FILE_NOT_FOUND;
        child = **kept;
        return ERROR_SUCCESS;
    }
    ++m_storeLookups;
    auto s = m_findChild->use();
    sqlite3_bind_int64(*s, 1, parent);
    bindText(*s, 2, lname);
    const int rc = sqlite3_step(*s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return storeError(rc, false);
    std::optional<KeyId> found;
    if (rc == SQLITE_ROW)
        found = child = sqlite3_column_int64(*s, 0);
    if (m_cacheOn)
        m_cache.keepChild(parent, lname, found);
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The value `lname` of `key`: SQLITE_ROW with `value` filled, SQLITE_DONE when there is none, or the
// error.
int SqliteRegistry::lookupValue(KeyId key, std::string_view lname, RegValue& value)
{
    if (const auto* kept = m_cacheOn ? m_cache.value(key, lname) : nullptr) {
        if (!*kept)
            return SQLITE_DONE;
        value = **kept;
        return SQLITE_ROW;
    }
    ++m_storeLookups;
    int rc;
    {
        auto s = m_queryValue->use();
        sqlite3_bind_int64(*s, 1, key);
        bindText(*s, 2, lname);
        rc = readValueRow(*s, value);
    }
    if (m_cacheOn && rc == SQLITE_ROW)
        m_cache.keepValue(key, lname, value);
    else if (m_cacheOn && rc == SQLITE_DONE)
        m_cache.keepValue(key, lname, std::nullopt);
    return rc;
}

// Sets the watch that lets reads be answered from memory. The WAL is there from the opening on (the
// journal mode was read) and stays while this connection is open; a file that cannot be watched leaves
// every read to the database. The files watched are the ones SQLite opened, as it names them: through
// a symbolic link it uses the WAL beside the link's target, and a stray "-wal" beside the link is
// written by nobody.
void SqliteRegistry::watchWrites()
{
    const char* database = sqlite3_db_filename(m_db, "main");
    const char* wal = database && *database ? sqlite3_filename_wal(database) : nullptr;
    if (!wal || !*wal)
        return;
    m_watch = WriteWatch::open({database, wal});
}

// Whether this call may answer from memory and keep what it reads: the watch is set, no transaction
// is open on this connection, and every write seen has been committed.
bool SqliteRegistry::cacheReady()
{
    if (!m_watch || m_inTransaction)
        return false;
    if (m_watch->changed()) {
        m_cache.clear();
        m_confirmed = false;
        if (!m_watch->armed()) {
            m_watch.reset();
            return false;
        }
    }
    if (!m_confirmed)
        m_confirmed = noWriterBusy();
    return m_confirmed;
}

// A writer raises its event when it puts its pages into the WAL, a moment before its commit is
// visible; what is read in between is already out of date. A BEGIN IMMEDIATE that succeeds shows that
// no writer holds the database, so every write whose event was seen has landed or been undone. It
// never waits: while another process holds the database (an import, a long transaction) the reads
// simply go to the database, and the tick is never held up behind the writer.
bool SqliteRegistry::noWriterBusy()
{
    sqlite3_busy_timeout(m_db, 0);
    int rc;
    {
        auto s = m_begin->use();
        rc = sqlite3_step(*s);
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    if (rc != SQLITE_DONE)
        return false;
    auto s = m_rollback->use();
    sqlite3_step(*s);
    return true;
}

// Every write of this connection, landed or not, makes what was kept untrustworthy.
void SqliteRegistry::forget()
{
    m_cache.clear();
    m_cacheOn = false;
}

bool SqliteRegistry::watched()
{
    std::lock_guard guard(m_lock);
    return m_watch != nullptr;
}

std::uint64_t SqliteRegistry::storeLookups()
{
    std::lock_guard guard(m_lock);
    return m_storeLookups;
}

// Walks `path` down from `parent`. Empty parts (a trailing '\') are skipped.
LONG SqliteRegistry::resolve(KeyId parent, std::string_view path, KeyId& key)
{
    KeyId current = parent;
    bool first = true;
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (part.empty())
            continue;
        KeyId next = 0;
        const LONG rc = findChild(current, fold(part), next);
        if (rc == ERROR_FILE_NOT_FOUND && first)
            return missingOr(parent, ERROR_FILE_NOT_FOUND);
        if (rc != ERROR_SUCCESS)
            return rc;
        current = next;
        first = false;
    }
    if (first) {
        if (const LONG rc = missingOr(parent, ERROR_SUCCESS); rc != ERROR_SUCCESS)
            return rc;
    }
    key = current;
    return ERROR_SUCCESS;
}

// A write's own transaction; inside a caller's transaction a savepoint, which a failed write rolls
// back without taking the caller's earlier writes with it.
// SQLite itself rolls a transaction back on some failures (a full disk, an I/O error); the writes
// after that must not land one by one as if they belonged to it.
bool SqliteRegistry::transactionLost()
{
    return m_inTransaction && sqlite3_get_autocommit(m_db);
}

LONG SqliteRegistry::begin()
{
    if (transactionLost())
        return ERROR_CANTWRITE;
    if (m_inTransaction)
        return sqlite3_exec(m_db, "SAVEPOINT write", nullptr, nullptr, nullptr) == SQLITE_OK
                   ? ERROR_SUCCESS
                   : storeError(sqlite3_extended_errcode(m_db), true);
    auto s = m_begin->use();
    const int rc = sqlite3_step(*s);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : storeError(rc, true);
}

LONG SqliteRegistry::commit()
{
    if (m_inTransaction) {
        if (sqlite3_exec(m_db, "RELEASE write", nullptr, nullptr, nullptr) == SQLITE_OK)
            return ERROR_SUCCESS;
        const LONG rc = storeError(sqlite3_extended_errcode(m_db), true);
        rollback();
        return rc;
    }
    auto s = m_commit->use();
    const int rc = sqlite3_step(*s);
    if (rc == SQLITE_DONE)
        return ERROR_SUCCESS;
    rollback();
    return storeError(rc, true);
}

void SqliteRegistry::rollback()
{
    if (sqlite3_get_autocommit(m_db))
        return;
    if (m_inTransaction) {
        sqlite3_exec(m_db, "ROLLBACK TO write; RELEASE write", nullptr, nullptr, nullptr);
        return;
    }
    auto s = m_rollback->use();
    sqlite3_step(*s);
}

LONG SqliteRegistry::beginTransaction()
{
    std::lock_guard guard(m_lock);
    if (m_inTransaction)
        return ERROR_INVALID_PARAMETER;
    forget();
    const LONG rc = begin();
    m_inTransaction = rc == ERROR_SUCCESS;
    return rc;
}

LONG SqliteRegistry::endTransaction(bool commitAll)
{
    std::lock_guard guard(m_lock);
    if (!m_inTransaction)
        return ERROR_INVALID_PARAMETER;
    m_inTransaction = false;
    forget();
    if (!commitAll) {
        rollback();
        return ERROR_SUCCESS;
    }
    return commit();
}

LONG SqliteRegistry::openKey(KeyId parent, std::string_view path, KeyId& key)
{
    std::lock_guard guard(m_lock);
    m_cacheOn = cacheReady();
    return resolve(parent, path, key);
}

LONG SqliteRegistry::createKey(KeyId parent, std::string_view path, KeyId& key, bool& created)
{
    std::lock_guard guard(m_lock);
    created = false;
    // Most calls find the key there already; they cost reads only and never wait for a writer.
    m_cacheOn = cacheReady();
    LONG rc = resolve(parent, path, key);
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;

    forget();
    if ((rc = begin()) != ERROR_SUCCESS)
        return rc;
    bool exists = false;
    if ((rc = keyExists(parent, exists)) != ERROR_SUCCESS || !exists) {
        rollback();
        return rc != ERROR_SUCCESS ? rc : ERROR_KEY_DELETED;
    }
    KeyId current = parent;
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (part.empty())
            continue;
        const std::string lname = fold(part);
        KeyId next = 0;
        rc = findChild(current, lname, next);
        if (rc == ERROR_FILE_NOT_FOUND) {
            auto s = m_insertKey->use();
            sqlite3_bind_int64(*s, 1, current);
            bindText(*s, 2, part);
            bindText(*s, 3, lname);
            const int step = sqlite3_step(*s);
            rc = step == SQLITE_DONE ? ERROR_SUCCESS : storeError(step, true);
            next = sqlite3_last_insert_rowid(m_db);
            created = true;
        } else {
            created = false;
        }
        if (rc != ERROR_SUCCESS) {
            rollback();
            created = false;
            return rc;
        }
        current = next;
    }
    if ((rc = commit()) != ERROR_SUCCESS) {
        created = false;
        return rc;
    }
    key = current;
    return ERROR_SUCCESS;
}

LONG SqliteRegistry::deleteKey(KeyId parent, std::string_view path)
{
    std::lock_guard guard(m_lock);
    m_cacheOn = cacheReady();
    KeyId key = 0;
    if (const LONG rc = resolve(parent, path, key); rc != ERROR_SUCCESS)
        return rc;
    if (key == CurrentUserRoot || key == LocalMachineRoot)
        return ERROR_ACCESS_DENIED;
    forget();
    if (transactionLost())
        return ERROR_CANTWRITE;
    // The subkeys and values go with it (ON DELETE CASCADE), within this one statement.
    auto s = m_deleteKey->use();
    sqlite3_bind_int64(*s, 1, key);
    const int rc = sqlite3_step(*s);
    if (rc != SQLITE_DONE)
        return storeError(rc, true);
    return sqlite3_changes(m_db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG SqliteRegistry::queryValue(KeyId key, std::string_view name, RegValue& value)
{
    std::lock_guard guard(m_lock);
    m_cacheOn = cacheReady();
    const int rc = lookupValue(key, fold(name), value);
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    if (rc != SQLITE_DONE)
        return storeError(rc, false);
    return missingOr(key, ERROR_FILE_NOT_FOUND);
}

LONG SqliteRegistry::setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size)
{
    std::lock_guard guard(m_lock);
    forget();
    if (transactionLost())
        return ERROR_CANTWRITE;
    auto s = m_setValue->use();
    const std::string lname = fold(name);
    sqlite3_bind_int64(*s, 1, key);
    bindText(*s, 2, name);
    bindText(*s, 3, lname);
    sqlite3_bind_int64(*s, 4, type);
    // A zero-length blob must still be a blob, not NULL.
    static const BYTE none = 0;
    sqlite3_bind_blob64(*s, 5, size ? data : &none, size, SQLITE_STATIC);
    const int rc = sqlite3_step(*s);
    if (rc == SQLITE_DONE)
        return ERROR_SUCCESS;
    // The key has gone: the value's reference to it fails.
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
        return ERROR_KEY_DELETED;
    return storeError(rc, true);
}

LONG SqliteRegistry::deleteValue(KeyId key, std::string_view name)
{
    std::lock_guard guard(m_lock);
    forget();
    if (transactionLost())
        return ERROR_CANTWRITE;
    {
        auto s = m_deleteValue->use();
        const std::string lname = fold(name);
        sqlite3_bind_int64(*s, 1, key);
        bindText(*s, 2, lname);
        const int rc = sqlite3_step(*s);
        if (rc != SQLITE_DONE)
            return storeError(rc, true);
        if (sqlite3_changes(m_db) > 0)
            return ERROR_SUCCESS;
    }
    return missingOr(key, ERROR_FILE_NOT_FOUND);
}

LONG SqliteRegistry::enumKey(KeyId key, DWORD index, std::string& name)
{
    std::lock_guard guard(m_lock);
    m_cacheOn = cacheReady();
    {
        auto s = m_enumKey->use();
        sqlite3_bind_int64(*s, 1, key);
        sqlite3_bind_int64(*s, 2, index);
        const int rc = sqlite3_step(*s);
        if (rc == SQLITE_ROW) {
            name = columnText(*s, 0);
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return storeError(rc, false);
    }
    return missingOr(key, ERROR_NO_MORE_ITEMS);
}

LONG SqliteRegistry::enumValue(KeyId key, DWORD index, RegValue& value)
{
    std::lock_guard guard(m_lock);
    m_cacheOn = cacheReady();
    int rc;
    {
        auto s = m_enumValue->use();
        sqlite3_bind_int64(*s, 1, key);
        sqlite3_bind_int64(*s, 2, index);
        rc = readValueRow(*s, value);
    }
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    if (rc != SQLITE_DONE)
        return storeError(rc, false);
    return missingOr(key, ERROR_NO_MORE_ITEMS);
}

}  // namespace platform::host
