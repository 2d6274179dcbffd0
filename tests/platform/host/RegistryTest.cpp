// The SQLite settings store: names without case, whole values, deleted keys, damaged files left alone,
// provisioning, and several real processes on one store.
#include "host/Provision.h"
#include "host/Registry.h"
#include "ChildStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using store_children::childExit;
using store_children::childStore;
using platform::Hive;
using platform::RegValue;
using platform::host::SqliteRegistry;
using KeyId = platform::RegistryStore::KeyId;

namespace {

// The length comes from the view, so embedded zero bytes survive. A plain literal loses its
// terminator: bytes("abc") gives 3 bytes, while string_view("Desktop\0", 8) gives 8, with the zero
// as the last one.
std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<BYTE> readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::vector<BYTE>& data)
{
    // Truncation matters when a shorter content replaces a longer one: no tail of the old file may
    // remain. The stream closes on return, so the caller can open the file straight away.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A value that proves its own integrity: its length and a seed up front, then a pattern drawn from the
// seed. A value mixed from two writes, or cut short, fails the check.
std::vector<BYTE> selfChecking(std::uint32_t seed, std::size_t size)
{
    // The two four-byte header fields need 8 bytes, so a smaller request is raised: asking for 3
    // bytes yields 8.
    size = std::max<std::size_t>(size, 8);
    std::vector<BYTE> v(size);
    // Both fields are stored low byte first. A size of 1000 (0x3E8) becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) {
        v[i] = static_cast<BYTE>(size >> (8 * i));
        v[4 + i] = static_cast<BYTE>(seed >> (8 * i));
    }
    // Each byte depends on the seed and its own position, cut to 8 bits: seed 7 at position 8
    // gives 7 * 31 + 8 = 225. Bytes that come from another write or have moved therefore tend to
    // break the pattern.
    for (std::size_t i = 8; i < size; ++i)
        v[i] = static_cast<BYTE>(seed * 31 + i);
    return v;
}

// Reads the size and seed back from the header, builds the value they describe and compares all of
// it. The caller need not know who wrote the value.
bool isWhole(const std::vector<BYTE>& v)
{
    // Must come before the header is read, since a shorter value has no complete header to index.
    if (v.size() < 8)
        return false;
    std::uint32_t size = 0, seed = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast comes before the shift so that a high byte of 0x80 or more is shifted as
        // unsigned and not into the sign bit of an int.
        size |= std::uint32_t(v[i]) << (8 * i);
        seed |= std::uint32_t(v[4 + i]) << (8 * i);
    }
    // The length is compared first. A damaged header could claim a size of up to 4 GB, and the
    // short circuit keeps selfChecking from allocating it.
    return size == v.size() && v == selfChecking(seed, size);
}

// Gives each test its own directory and an open, new store in it. Tests close and reopen the store
// through these members to tell what is on disk from what a connection remembers.
class SqliteRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array, and m_dir
        // can only be taken from it after the call.
        char pattern[] = "/tmp/pelmora-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_file = m_dir / "registry.db";
        reopen();
    }
    void TearDown() override
    {
        // The connection is closed before its files are deleted beneath it.
        store.reset();
        fs::remove_all(m_dir);
    }

    // Drops the old connection before making the new one, so what a test reads next has come
    // through the file. Key ids stay valid across this call, and several tests go on using ids
    // they got before it.
    void reopen()
    {
        store.reset();
        std::string error;
        store = SqliteRegistry::open(m_file, error);
        ASSERT_TRUE(store) << error;
    }

    // Also serves to open a key that is already there, as createKey succeeds in both cases; the
    // created flag is dropped. It uses EXPECT_EQ because the ASSERT macros return without a value
    // and cannot stand in a function that returns one.
    KeyId create(KeyId parent, std::string_view path)
    {
        KeyId key = 0;
        bool created = false;
        EXPECT_EQ(store->createKey(parent, path, key, created), ERROR_SUCCESS) << path;
        return key;
    }

    // An empty vector is passed on as size 0, possibly with a null data pointer, and the store has
    // to accept that as a value without data.
    LONG set(KeyId key, std::string_view name, DWORD type, const std::vector<BYTE>& data)
    {
        return store->setValue(key, name, type, data.data(), data.size());
    }

    // Asks the store that is open now, so it must not be called between store.reset() and
    // reopen().
    KeyId user() { return store->rootKey(Hive::CurrentUser); }
    KeyId machine() { return store->rootKey(Hive::LocalMachine); }

    fs::path m_dir;
    fs::path m_file;
    // Null while a test has the file closed, for example to damage it, to fork or to read it with
    // SQLite directly.
    std::unique_ptr<SqliteRegistry> store;
};

TEST_F(SqliteRegistryTest, NamesCompareWithoutCaseAndKeepTheCaseTheyWereCreatedWith)
{
    const KeyId key = create(user(), "Software\\Pelmora");
    KeyId found = 0;
    ASSERT_EQ(store->openKey(user(), "SOFTWARE\\pelmora", found), ERROR_SUCCESS);
    EXPECT_EQ(found, key);
    std::string name;
    // "software" finds the key made as "Software", so create opens it here instead of adding a
    // second one. Its first subkey must show the spelling of its creation, not the one used in the
    // lookup.
    ASSERT_EQ(store->enumKey(create(user(), "software"), 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Pelmora");

    // The Manager writes "AutoClearClipboard"; both programs read "AutoclearClipboard".
    ASSERT_EQ(set(key, "AutoClearClipboard", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    // Replaces the data under the existing name. The checks below expect the first spelling with
    // the second data, and nothing at index 1, which proves that no second value was added.
    ASSERT_EQ(set(key, "AUTOCLEARCLIPBOARD", REG_DWORD, {0, 0, 0, 0}), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(store->queryValue(key, "AutoclearClipboard", value), ERROR_SUCCESS);
    EXPECT_EQ(value.name, "AutoClearClipboard");
    EXPECT_EQ(value.data, (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(store->enumValue(key, 1, value), ERROR_NO_MORE_ITEMS);

    // Only ASCII letters fold: other bytes are compared as they are.
    ASSERT_EQ(set(key, "\xC4", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    // In Latin-1 these two bytes are the capital and small form of one letter, so folding beyond
    // ASCII would wrongly find the value.
    EXPECT_EQ(store->queryValue(key, "\xE4", value), ERROR_FILE_NOT_FOUND);
}

TEST_F(SqliteRegistryTest, ValuesComeBackByteForByte)
{
    const KeyId key = create(user(), "Software\\Pelmora");
    // Large enough to fill many database pages, with a pattern that runs through every byte value.
    std::vector<BYTE> large(100000);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 7);
    // These are the shapes a text-minded store would spoil: an empty name, no data at all, a zero
    // in the middle, a string without terminator, and a type number outside the REG_ constants.
    // Each must return with its exact length and type.
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"", REG_SZ, bytes(std::string_view("Desktop\0", 8))},
        {"Empty", REG_SZ, {}},
        {"Embedded", REG_SZ, bytes(std::string_view("ab\0cd\0", 6))},
        {"NoTerminator", REG_SZ, bytes("abc")},
        {"FreeTime", REG_BINARY, {0, 0, 0, 0, 0, 0, 8, 0x40}},
        {"Large", REG_BINARY, large},
        {"Odd", 0x1234, {1, 2, 3}},
    };
    for (const auto& c : cases)
        ASSERT_EQ(set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    // Without this the values might be answered from the state of the connection that wrote them.
    reopen();
    for (const auto& c : cases) {
        RegValue value;
        ASSERT_EQ(store->queryValue(key, c.name, value), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(value.type, c.type) << c.name;
        EXPECT_EQ(value.data, c.data) << c.name;
    }
}

TEST_F(SqliteRegistryTest, MissingKeysAndValuesAreNotFound)
{
    const KeyId key = create(user(), "Software\\Pelmora");
    KeyId found = 0;
    RegValue value;
    std::string name;
    EXPECT_EQ(store->openKey(user(), "Software\\Nothing", found), ERROR_FILE_NOT_FOUND);
    // Here the first part of the path is missing already, not just the last one; the answer is the
    // same.
    EXPECT_EQ(store->openKey(user(), "Nothing\\Deeper", found), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store->queryValue(key, "Update", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store->deleteValue(key, "Update"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store->deleteKey(user(), "Software\\Nothing"), ERROR_FILE_NOT_FOUND);
    // The key exists but is empty, so listing it ends at index 0 with ERROR_NO_MORE_ITEMS and not
    // with a missing-key error.
    EXPECT_EQ(store->enumKey(key, 0, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(store->enumValue(key, 0, value), ERROR_NO_MORE_ITEMS);
}

TEST_F(SqliteRegistryTest, CreateKeyTellsWhetherTheKeyIsNew)
{
    KeyId first = 0, second = 0;
    bool created = false;
    // The trailing backslash adds no empty level: the next call without it must reach the same id.
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora\\", first, created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(store->createKey(user(), "software\\PELMORA", second, created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    EXPECT_EQ(first, second);
    // An empty path names the starting key itself, so the call succeeds with that key's id and
    // creates nothing.
    ASSERT_EQ(store->createKey(first, "", second, created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    EXPECT_EQ(first, second);
}

TEST_F(SqliteRegistryTest, SubkeysAndValuesAreListedByNameWithoutCase)
{
    const KeyId key = create(user(), "List");
    // Made out of order on purpose: a listing in order of creation would give b, A, c instead of
    // A, b, c.
    for (const char* name : {"b", "A", "c"}) {
        create(key, name);
        ASSERT_EQ(set(key, name, REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    }
    std::vector<std::string> keys, values;
    std::string name;
    RegValue value;
    // The index runs from 0 without gaps, and the first result other than success ends the
    // listing.
    for (DWORD i = 0; store->enumKey(key, i, name) == ERROR_SUCCESS; ++i)
        keys.push_back(name);
    for (DWORD i = 0; store->enumValue(key, i, value) == ERROR_SUCCESS; ++i)
        values.push_back(value.name);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(values, (std::vector<std::string>{"A", "b", "c"}));
}

TEST_F(SqliteRegistryTest, ADeletedKeyAnswersKeyDeletedAndItsIdIsNeverReused)
{
    const KeyId parent = create(user(), "Software\\Gone");
    // Creates two levels at once, so deleting the parent has to reach a grandchild as well.
    const KeyId child = create(parent, "Deeper\\Still");
    ASSERT_EQ(set(parent, "Value", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(set(child, "Value", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

    ASSERT_EQ(store->deleteKey(user(), "software\\gone"), ERROR_SUCCESS);
    const KeyId again = create(user(), "Software\\Gone");
    // If the new key took over the old id, a program still holding that id would silently read and
    // write the new key.
    EXPECT_NE(again, parent);

    const BYTE one[4] = {1, 0, 0, 0};
    // The child was never deleted by name, only along with its ancestor, yet its id must give the
    // same answer.
    for (const KeyId gone : {parent, child}) {
        SCOPED_TRACE(gone);
        KeyId key = 0;
        bool created = false;
        RegValue value;
        std::string name;
        // An empty path needs no lookup of a name, but the starting key must still be checked for
        // existence.
        EXPECT_EQ(store->openKey(gone, "", key), ERROR_KEY_DELETED);
        EXPECT_EQ(store->openKey(gone, "Deeper", key), ERROR_KEY_DELETED);
        EXPECT_EQ(store->createKey(gone, "New", key, created), ERROR_KEY_DELETED);
        EXPECT_EQ(store->queryValue(gone, "Value", value), ERROR_KEY_DELETED);
        EXPECT_EQ(store->setValue(gone, "Value", REG_DWORD, one, 4), ERROR_KEY_DELETED);
        EXPECT_EQ(store->deleteValue(gone, "Value"), ERROR_KEY_DELETED);
        EXPECT_EQ(store->enumKey(gone, 0, name), ERROR_KEY_DELETED);
        EXPECT_EQ(store->enumValue(gone, 0, value), ERROR_KEY_DELETED);
    }

    // Nothing of the old key survives, and the failed writes left nothing behind.
    store.reset();
    sqlite3* db = nullptr;
    // Looks at the tables directly, because the store's own calls could not show rows that no
    // longer belong to a key.
    ASSERT_EQ(sqlite3_open_v2(m_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Adds the number of values whose key is gone to the number of leftover subkeys, including the
    // "New" that was refused above. Neither count can be negative, so a sum of 0 means both are 0.
    // The names are in lower case because lname holds the folded form.
    ASSERT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM key_values WHERE key NOT IN (SELECT id FROM keys)) + "
                           "(SELECT count(*) FROM keys WHERE lname IN ('deeper', 'still', 'new'))",
                           -1, &stmt, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    // The statement goes first, as sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Writes inside a transaction land together on commit, none of them on rollback, and another
// connection sees nothing before the commit.
TEST_F(SqliteRegistryTest, ATransactionLandsWholeOrNotAtAll)
{
    const KeyId kept = create(user(), "Software\\Kept");
    ASSERT_EQ(set(kept, "Old", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

    // Rollback comes first, so the commit round also starts with Old at 1 and without the key
    // Made. The other order would leave the results of the commit in place for the rollback check.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        ASSERT_EQ(store->beginTransaction(), ERROR_SUCCESS);
        EXPECT_EQ(store->beginTransaction(), ERROR_INVALID_PARAMETER);  // no nesting
        const KeyId made = create(user(), "Software\\Made\\Deeper");
        EXPECT_EQ(set(made, "New", REG_SZ, bytes(std::string_view("x\0", 2))), ERROR_SUCCESS);
        // Old goes from 1 to 2, is deleted and is then written as 3, all in one transaction. A
        // commit must keep the last step and a rollback must undo all three.
        EXPECT_EQ(set(kept, "Old", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
        EXPECT_EQ(store->deleteValue(kept, "Old"), ERROR_SUCCESS);
        EXPECT_EQ(set(kept, "Old", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
        // A write that fails inside the transaction undoes only itself.
        EXPECT_EQ(set(12345, "Nowhere", REG_DWORD, {1, 0, 0, 0}), ERROR_KEY_DELETED);
        {
            std::string error;
            // The second connection is opened while the transaction is still pending, so a writer
            // in progress must not stop another program from opening and reading the store.
            auto other = SqliteRegistry::open(m_file, error);
            ASSERT_TRUE(other) << error;
            KeyId key = 0;
            EXPECT_EQ(other->openKey(other->rootKey(Hive::CurrentUser), "Software\\Made", key),
                      ERROR_FILE_NOT_FOUND);
        }
        EXPECT_EQ(store->endTransaction(commit), ERROR_SUCCESS);
        // The first call ended the transaction, so there is none left to end.
        EXPECT_EQ(store->endTransaction(commit), ERROR_INVALID_PARAMETER);

        reopen();
        KeyId key = 0;
        RegValue value;
        ASSERT_EQ(store->openKey(user(), "Software\\Kept", key), ERROR_SUCCESS);
        ASSERT_EQ(store->queryValue(key, "Old", value), ERROR_SUCCESS);
        // After the rollback Old is back at 1; after the commit it is 3.
        EXPECT_EQ(value.data, (std::vector<BYTE>{static_cast<BYTE>(commit ? 3 : 1), 0, 0, 0}));
        EXPECT_EQ(store->openKey(user(), "Software\\Made\\Deeper", key),
                  commit ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(SqliteRegistryTest, HivesCannotBeDeleted)
{
    // An empty path and a lone backslash both lead to the hive itself.
    EXPECT_EQ(store->deleteKey(user(), ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store->deleteKey(machine(), "\\"), ERROR_ACCESS_DENIED);
    EXPECT_NE(user(), machine());
}

TEST_F(SqliteRegistryTest, TheFileIsPrivateToItsUser)
{
    struct stat st {};
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SqliteRegistryTest, AnEmptyFileBecomesAStore)
{
    store.reset();
    fs::remove(m_file);
    // A file of zero bytes holds nothing to lose, so it is set up as a new store, unlike the
    // non-empty foreign files that are refused.
    writeFile(m_file, {});
    reopen();
    EXPECT_EQ(set(create(user(), "Software"), "x", REG_SZ, {0}), ERROR_SUCCESS);
}

// A file the store cannot use is reported, naming the file, and left exactly as it was.
TEST_F(SqliteRegistryTest, ADamagedOrForeignFileIsRefusedAndLeftUntouched)
{
    // A real store with enough data to span many pages.
    const KeyId key = create(user(), "Software\\Pelmora");
    // 200 values of 1000 bytes make about 200,000 bytes, well over the size that is checked below.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(set(key, "Value" + std::to_string(i), REG_BINARY, selfChecking(i, 1000)), ERROR_SUCCESS);
    // Closes the store before its file is copied, so the copy is taken from a file at rest.
    store.reset();
    const std::vector<BYTE> real = readFile(m_file);
    ASSERT_GT(real.size(), 100000u);

    std::vector<BYTE> random(8192);
    // The fixed seed makes the random content the same in every run, so a failure can be repeated.
    std::mt19937 gen(7);
    for (auto& b : random)
        b = static_cast<BYTE>(gen());
    std::vector<BYTE> overwritten = real;
    // Covers bytes 12288 to 20479, which are the fourth and fifth pages at 4096 bytes each. The
    // file header stays intact, so looking at the header alone would not reveal this damage.
    for (std::size_t i = 4096 * 3; i < 4096 * 5; ++i)
        overwritten[i] = static_cast<BYTE>(gen());

    // Another program's database: valid, but not ours.
    const fs::path foreignFile = m_dir / "foreign.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreignFile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('keep me');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        // The database is closed before it is read, so its file is complete.
        sqlite3_close(db);
    }
    const std::vector<BYTE> foreign = readFile(foreignFile);

    const struct {
        const char* what;
        std::vector<BYTE> content;
    } cases[] = {
        {"random bytes", random},
        {"text", bytes("[HKEY_CURRENT_USER]\n\"Update\"=dword:00000001\n")},
        {"a store cut in half", std::vector<BYTE>(real.begin(), real.begin() + real.size() / 2)},
        {"a store cut to its first 60 bytes", std::vector<BYTE>(real.begin(), real.begin() + 60)},
        {"a store with two pages overwritten", overwritten},
        {"another program's database", foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round replaces the whole file, so no case inherits damage from the one before.
        writeFile(m_file, c.content);
        std::string error;
        EXPECT_EQ(SqliteRegistry::open(m_file, error), nullptr);
        // Only the start of the message is fixed; what follows the colon may differ from case to
        // case.
        EXPECT_NE(error.find("The settings store " + m_file.string() + " is damaged or not a database: "),
                  std::string::npos)
            << error;
        EXPECT_EQ(readFile(m_file), c.content);
        // SQLite keeps its write-ahead log and shared memory in these side files. Either one left
        // behind would mean that the refused file had not been left alone.
        EXPECT_FALSE(fs::exists(m_dir / "registry.db-wal"));
        EXPECT_FALSE(fs::exists(m_dir / "registry.db-shm"));
    }
}

TEST_F(SqliteRegistryTest, ProvisioningGivesAFreshMachinesKeys)
{
    platform::host::provisionRegistry(*store);

    KeyId key = 0;
    RegValue value;
    EXPECT_EQ(store->openKey(machine(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", key), ERROR_SUCCESS);
    EXPECT_EQ(store->openKey(machine(), "SYSTEM\\CurrentControlSet\\Control\\FileSystem", key), ERROR_SUCCESS);
    // Here key is the FileSystem key that was opened last: it must exist but hold no values.
    // Another openKey in between would change what is checked.
    EXPECT_EQ(store->enumValue(key, 0, value), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(store->openKey(user(), "Software", key), ERROR_SUCCESS);

    KeyId templates = 0;
    ASSERT_EQ(store->openKey(machine(), "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates", templates),
              ERROR_SUCCESS);
    ASSERT_EQ(store->queryValue(templates, "", value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.data, bytes(std::string_view("Desktop\0", 8)));
    // The numbers are stored as four bytes, low byte first, under the type REG_BINARY: 0xA5 + 2 *
    // 256 = 677.
    const struct {
        const char* name;
        std::vector<BYTE> nameCache, pathCache;
    } expected[] = {
        {"Desktop", {0xA5, 0x02, 0, 0}, {32, 0, 0, 0}},    // 677, 32
        {"Mobile", {0x51, 0x01, 0, 0}, {16, 0, 0, 0}},     // 337, 16
        {"Server", {0xA9, 0x0A, 0, 0}, {64, 0, 0, 0}},     // 2729, 64
    };
    for (const auto& t : expected) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(store->openKey(templates, t.name, key), ERROR_SUCCESS);
        ASSERT_EQ(store->queryValue(key, "NameCache", value), ERROR_SUCCESS);
        EXPECT_EQ(value.type, REG_BINARY);
        EXPECT_EQ(value.data, t.nameCache);
        ASSERT_EQ(store->queryValue(key, "PathCache", value), ERROR_SUCCESS);
        EXPECT_EQ(value.type, REG_BINARY);
        EXPECT_EQ(value.data, t.pathCache);
    }
}

TEST_F(SqliteRegistryTest, ProvisioningOnlyAddsWhatIsMissing)
{
    const KeyId templates = create(machine(), "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates");
    ASSERT_EQ(set(templates, "", REG_SZ, bytes(std::string_view("Pelmora\0", 8))), ERROR_SUCCESS);
    // Sets one of the two values of Desktop and leaves PathCache out. Provisioning must decide
    // value by value, since skipping every key that exists would leave PathCache missing.
    ASSERT_EQ(set(create(templates, "Desktop"), "NameCache", REG_BINARY, {1, 0, 0, 0}), ERROR_SUCCESS);

    platform::host::provisionRegistry(*store);

    RegValue value;
    ASSERT_EQ(store->queryValue(templates, "", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, bytes(std::string_view("Pelmora\0", 8)));
    ASSERT_EQ(store->queryValue(create(templates, "Desktop"), "NameCache", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, (std::vector<BYTE>{1, 0, 0, 0}));
    // The value that was left out has been filled in next to the one that was kept.
    ASSERT_EQ(store->queryValue(create(templates, "Desktop"), "PathCache", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, (std::vector<BYTE>{32, 0, 0, 0}));
}

// Programs provision each time they open the store; what a user deleted afterwards stays deleted.
TEST_F(SqliteRegistryTest, AStoreIsProvisionedOnce)
{
    EXPECT_TRUE(store->needsProvisioning());
    platform::host::provisionRegistry(*store);
    EXPECT_FALSE(store->needsProvisioning());
    ASSERT_EQ(store->deleteKey(machine(), "SYSTEM\\CurrentControlSet\\Control\\FileSystem"), ERROR_SUCCESS);

    // The mark that provisioning is done has to be in the file; one held only in the object would
    // be lost here, and the deleted key would come back.
    reopen();
    platform::host::provisionRegistry(*store);
    KeyId key = 0;
    EXPECT_EQ(store->openKey(machine(), "SYSTEM\\CurrentControlSet\\Control\\FileSystem", key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(SqliteRegistryTest, TwoProcessesWritingAtOnceLoseNothingAndNeverSeeATornValue)
{
    // The children use this id directly, as ids hold for every connection to the same file.
    const KeyId key = create(user(), "Software\\Pelmora");
    store.reset();  // no connection is open across the fork

    constexpr int Writes = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // Each child needs its own connection. It must also leave through childExit and never
            // fall out of this block, or it would go on to fork and run the parent's checks a
            // second time.
            auto own = childStore(m_file);
            for (int i = 0; i < Writes; ++i) {
                // The seeds of the children do not overlap: 0 to 299 for the first, 100000 to
                // 100299 for the second. The sizes vary widely, so values take from one to several
                // pages: i = 200 gives 8 + 26200 % 20000 = 6208 bytes.
                const auto mine = selfChecking(c * 100000 + i, 8 + (i * 131) % 20000);
                if (own->setValue(key, "Child" + std::to_string(c) + "_" + std::to_string(i), REG_BINARY,
                                  mine.data(), mine.size()) != ERROR_SUCCESS)
                    childExit(1);
                // Both children also overwrite one shared value and read it back, whatever its writer.
                const auto shared = selfChecking(c * 100000 + i, 8 + (i * 977) % 30000);
                if (own->setValue(key, "Shared", REG_BINARY, shared.data(), shared.size()) != ERROR_SUCCESS)
                    childExit(2);
                RegValue value;
                if (own->queryValue(key, "shared", value) != ERROR_SUCCESS)
                    childExit(3);
                // The other child may have written in between, so comparing with shared would fail
                // for no reason. All that can be asked is that the value comes from one single
                // write.
                if (!isWhole(value.data))
                    childExit(4);
            }
            own.reset();
            childExit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Exit codes have a meaning only if the child ended by itself; a crash is caught here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1/2: a write failed, 3: a read failed, 4: a torn value";
    }

    reopen();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < Writes; ++i) {
            RegValue value;
            ASSERT_EQ(store->queryValue(key, "child" + std::to_string(c) + "_" + std::to_string(i), value),
                      ERROR_SUCCESS);
            // Seed and size must be computed exactly as in the child. Checking all 600 values
            // finds a write that reported success but was lost.
            EXPECT_EQ(value.data, selfChecking(c * 100000 + i, 8 + (i * 131) % 20000));
        }
}

// Both programs may start at the first log-on together and find no store yet.
TEST_F(SqliteRegistryTest, TwoProcessesMakingTheSameNewStoreAtOnceBothSucceed)
{
    store.reset();
    fs::remove(m_file);
    // Serves as a starting gate: nothing is ever written to it, and closing the write end is the
    // signal.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // The read below returns only when every copy of the write end is closed, so a child
            // that kept its own would wait for itself forever.
            close(go[1]);
            char x;
            (void)!read(go[0], &x, 1);  // returns when the parent closes its end: both start together
            auto own = childStore(m_file);
            platform::host::provisionRegistry(*own);
            KeyId key = 0;
            bool created = false;
            const BYTE one[4] = {1, 0, 0, 0};
            // The value is written only if the key was made, since key is not usable otherwise.
            // The children write different names so that the parent can tell that both got
            // through.
            if (own->createKey(own->rootKey(Hive::CurrentUser), "Software\\Pelmora", key, created) !=
                    ERROR_SUCCESS ||
                own->setValue(key, c == 0 ? "First" : "Second", REG_DWORD, one, 4) != ERROR_SUCCESS)
                childExit(1);
            own.reset();
            childExit(0);
        }
    }
    close(go[0]);
    // Opens the gate, so it has to come after both forks and before the waiting; otherwise the
    // parent and the children would wait for each other.
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    reopen();
    EXPECT_FALSE(store->needsProvisioning());
    KeyId key = 0;
    RegValue value;
    ASSERT_EQ(store->openKey(user(), "Software\\Pelmora", key), ERROR_SUCCESS);
    EXPECT_EQ(store->queryValue(key, "First", value), ERROR_SUCCESS);
    EXPECT_EQ(store->queryValue(key, "Second", value), ERROR_SUCCESS);
    std::string name;
    ASSERT_EQ(store->openKey(machine(), "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates", key),
              ERROR_SUCCESS);
    EXPECT_EQ(store->enumKey(key, 3, name), ERROR_NO_MORE_ITEMS);  // three templates, not six
}

TEST_F(SqliteRegistryTest, AWriterKilledMidStreamLeavesAReadableStoreOfWholeValues)
{
    const KeyId key = create(user(), "Software\\Pelmora");
    store.reset();

    // Each round goes on with the store that the previous kill left behind, so recovery has to
    // work repeatedly on the same file.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            auto own = childStore(m_file);
            // Has no end of its own: only the signal from the parent stops this child.
            for (int i = 0;; ++i) {
                // Values of up to 200 kB span many pages, so the kill lands inside a commit often.
                const auto v = selfChecking(round * 1000000 + i, 8 + (i * 7919u) % 200000);
                own->setValue(key, "V" + std::to_string(i % 10), REG_BINARY, v.data(), v.size());
                // The parent is told after 21, 28 and 35 writes in the three rounds. By then each
                // of the ten names has been written at least twice, and the kill falls at a
                // different point each time.
                if (i == 20 + round * 7)
                    (void)!write(ready[1], "x", 1);
            }
        }
        // With the parent's copy closed, the read below returns 0 if the child dies early, instead
        // of blocking for good.
        close(ready[1]);
        char c;
        // The result is only checked after the kill and the wait, so that a failed check cannot
        // leave a child running.
        const auto got = read(ready[0], &c, 1);
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the writer did not start";
        // The child must still have been writing when the signal came; one that had exited by
        // itself would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status));

        reopen();  // the integrity check of the opening passes
        int found = 0;
        RegValue value;
        for (DWORD i = 0; store->enumValue(key, i, value) == ERROR_SUCCESS; ++i, ++found)
            EXPECT_TRUE(isWhole(value.data)) << value.name;
        // Later rounds overwrite the same ten names, so the count stays at 10. Fewer would mean
        // that a committed value was lost.
        EXPECT_EQ(found, 10);
        // Closes the connection before the next round forks.
        store.reset();
    }
}

}  // namespace
