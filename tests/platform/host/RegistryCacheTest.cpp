// The settings store's reads from memory: an unchanged store is asked without touching the database,
// and every write, of this connection or of another process, is seen by the next read, even one that
// lands in the middle of another process's commit.
#include "host/Registry.h"
#include "host/RegistryCache.h"
#include "ChildStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using store_children::childExit;
using store_children::childStore;
using platform::Hive;
using platform::RegValue;
using platform::host::RegistryCache;
using platform::host::SqliteRegistry;
using KeyId = platform::RegistryStore::KeyId;

namespace {

std::vector<BYTE> dword(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

// One byte through a pipe, and the wait for it (false after `timeoutMs` without one).
void send(int fd, char c) { (void)!::write(fd, &c, 1); }
bool receive(int fd, char expected, int timeoutMs = 60000)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, timeoutMs) == 1 && ::read(fd, &c, 1) == 1 && c == expected;
}

struct Pipe {
    int fd[2];
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    int in() const { return fd[0]; }
    int out() const { return fd[1]; }
};

int waitChild(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class RegistryCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelmora-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "registry.db";
        store = open();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->watched());
    }
    void TearDown() override
    {
        store.reset();
        fs::remove_all(dir);
    }

    std::unique_ptr<SqliteRegistry> open() const
    {
        std::string error;
        auto opened = SqliteRegistry::open(file, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }

    KeyId user() { return store->rootKey(Hive::CurrentUser); }

    // Runs `work` on a store of its own in another process; the child's exit code, 0 when it succeeded.
    int inAnotherProcess(const std::function<bool(SqliteRegistry&)>& work)
    {
        const pid_t child = fork();
        if (child == 0) {
            auto own = childStore(file);
            const bool ok = work(*own);
            own.reset();
            childExit(ok ? 0 : 1);
        }
        return waitChild(child);
    }

    // What the store tells of one key, read as the tray monitor reads its settings, and of the things
    // around it that may appear or go.
    struct Seen {
        LONG open = 0;
        KeyId key = 0;
        LONG update = 0;
        std::vector<BYTE> updateData;
        LONG fresh = 0;
        LONG sub = 0;
        LONG missing = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen look(SqliteRegistry& s, KeyId root, KeyId key, const std::string& path)
    {
        Seen seen;
        seen.open = s.openKey(root, path, seen.key);
        RegValue value;
        seen.update = s.queryValue(key, "Update", value);
        seen.updateData = value.data;
        seen.fresh = s.queryValue(key, "Fresh", value);
        KeyId sub = 0;
        seen.sub = s.openKey(key, "Sub", sub);
        seen.missing = s.openKey(key, "Not\\There", sub);
        return seen;
    }

    fs::path dir;
    fs::path file;
    std::unique_ptr<SqliteRegistry> store;
};

TEST_F(RegistryCacheTest, AnUnchangedStoreAnswersThePollFromMemory)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    const auto zero = dword(0);
    ASSERT_EQ(store->setValue(key, "Update", REG_DWORD, zero.data(), zero.size()), ERROR_SUCCESS);

    // A tick: the key opened (or made) by path, the flag read for its size and then its data, and a
    // value and a key that are not there.
    auto tick = [&] {
        KeyId opened = 0;
        bool made = true;
        ASSERT_EQ(store->createKey(user(), "software\\PELMORA", opened, made), ERROR_SUCCESS);
        EXPECT_EQ(opened, key);
        EXPECT_FALSE(made);
        RegValue value;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(store->queryValue(opened, "update", value), ERROR_SUCCESS);
            EXPECT_EQ(value.name, "Update");
            EXPECT_EQ(value.type, DWORD(REG_DWORD));
            EXPECT_EQ(value.data, zero);
        }
        EXPECT_EQ(store->queryValue(opened, "Absent", value), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(store->openKey(opened, "Absent\\Too", opened), ERROR_FILE_NOT_FOUND);
    };
    tick();
    const auto afterFirst = store->storeLookups();
    for (int i = 0; i < 400; ++i)
        tick();
    EXPECT_EQ(store->storeLookups(), afterFirst);
}

// Each kind of write, made by this connection or by another process, after the key's answers were
// kept: the next reads tell what a connection opened afresh tells.
TEST_F(RegistryCacheTest, EveryKindOfWriteIsSeenByTheNextRead)
{
    const struct {
        const char* what;
        std::function<bool(SqliteRegistry&, KeyId)> write;
    } writes[] = {
        {"Update set to another number of the same size",
         [](SqliteRegistry& s, KeyId k) {
             const auto v = dword(7);
             return s.setValue(k, "UPDATE", REG_DWORD, v.data(), v.size()) == ERROR_SUCCESS;
         }},
        {"Update deleted", [](SqliteRegistry& s, KeyId k) { return s.deleteValue(k, "Update") == ERROR_SUCCESS; }},
        {"a value that was not there added",
         [](SqliteRegistry& s, KeyId k) {
             const auto v = dword(1);
             return s.setValue(k, "Fresh", REG_DWORD, v.data(), v.size()) == ERROR_SUCCESS;
         }},
        {"a key that was not there made",
         [](SqliteRegistry& s, KeyId k) {
             KeyId sub = 0;
             bool created = false;
             return s.createKey(k, "Sub", sub, created) == ERROR_SUCCESS && created;
         }},
        {"the key deleted with its values",
         [](SqliteRegistry& s, KeyId k) {
             (void)k;
             return s.deleteKey(s.rootKey(Hive::CurrentUser), "Software\\Case") == ERROR_SUCCESS;
         }},
        {"a transaction committed",
         [](SqliteRegistry& s, KeyId k) {
             const auto v = dword(9);
             KeyId sub = 0;
             bool created = false;
             return s.beginTransaction() == ERROR_SUCCESS &&
                    s.setValue(k, "Update", REG_DWORD, v.data(), v.size()) == ERROR_SUCCESS &&
                    s.createKey(k, "Sub", sub, created) == ERROR_SUCCESS && s.endTransaction(true) == ERROR_SUCCESS;
         }},
    };
    for (const bool ownConnection : {true, false}) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(w.what) + (ownConnection ? ", by this connection" : ", by another process"));
            KeyId root = user(), key = 0;
            bool created = false;
            store->deleteKey(root, "Software\\Case");  // the case before's, if it is still there
            ASSERT_EQ(store->createKey(root, "Software\\Case", key, created), ERROR_SUCCESS);
            const auto one = dword(1);
            ASSERT_EQ(store->setValue(key, "Update", REG_DWORD, one.data(), one.size()), ERROR_SUCCESS);

            const Seen before = look(*store, root, key, "Software\\Case");
            const auto lookups = store->storeLookups();
            ASSERT_EQ(look(*store, root, key, "Software\\Case"), before);
            ASSERT_EQ(store->storeLookups(), lookups) << "the answers were not kept";

            if (ownConnection)
                ASSERT_TRUE(w.write(*store, key));
            else
                ASSERT_EQ(inAnotherProcess([&](SqliteRegistry& s) { return w.write(s, key); }), 0);

            const Seen after = look(*store, root, key, "Software\\Case");
            auto fresh = open();
            EXPECT_EQ(after, look(*fresh, root, key, "Software\\Case"));
            EXPECT_NE(after, before);
            // And kept again once read.
            const auto again = store->storeLookups();
            EXPECT_EQ(look(*store, root, key, "Software\\Case"), after);
            EXPECT_EQ(store->storeLookups(), again);
        }
    }
}

// The shape of an import: the caller's transaction, committed or undone, on this connection or in
// another process.
TEST_F(RegistryCacheTest, ACallersTransactionCommittedOrRolledBackIsSeenAsItEnded)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    auto setUpdate = [](SqliteRegistry& s, KeyId k, DWORD n) {
        const auto v = dword(n);
        return s.setValue(k, "Update", REG_DWORD, v.data(), v.size()) == ERROR_SUCCESS;
    };
    auto update = [&](SqliteRegistry& s) {
        RegValue value;
        return s.queryValue(key, "Update", value) == ERROR_SUCCESS ? value.data : std::vector<BYTE>{};
    };
    ASSERT_TRUE(setUpdate(*store, key, 0));

    DWORD n = 0;
    for (const bool ownConnection : {true, false})
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(std::string(commit ? "committed" : "rolled back") +
                         (ownConnection ? ", this connection" : ", another process"));
            const DWORD was = n;
            const DWORD next = n + 1;
            EXPECT_EQ(update(*store), dword(was));
            EXPECT_EQ(update(*store), dword(was));  // from memory now
            if (ownConnection) {
                ASSERT_EQ(store->beginTransaction(), ERROR_SUCCESS);
                ASSERT_TRUE(setUpdate(*store, key, next));
                EXPECT_EQ(update(*store), dword(next));  // its own write, not yet committed
                EXPECT_EQ(update(*store), dword(next));
                ASSERT_EQ(store->endTransaction(commit), ERROR_SUCCESS);
            } else {
                ASSERT_EQ(inAnotherProcess([&](SqliteRegistry& s) {
                              return s.beginTransaction() == ERROR_SUCCESS && setUpdate(s, key, next) &&
                                     s.endTransaction(commit) == ERROR_SUCCESS;
                          }),
                          0);
            }
            if (commit)
                n = next;
            EXPECT_EQ(update(*store), dword(n));
            EXPECT_EQ(update(*store), dword(n));
        }
}

// The tray monitor and the Manager (or the registry tool) taking turns: the other process writes or
// deletes "Update" and this one reads it, many times over, each read right after the other's write.
TEST_F(RegistryCacheTest, ManyTurnsOfAnotherProcessWritingOrDeletingUpdateAreAllSeen)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    constexpr int Turns = 1000;
    Pipe written, read;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = childStore(file);
        for (int i = 0; i < Turns; ++i) {
            if (!receive(read.in(), 'r'))
                childExit(2);
            // Every third turn deletes; the others write a DWORD of the same size, in place.
            const auto v = dword(DWORD(i));
            const LONG rc = i % 3 == 2 ? own->deleteValue(key, "Update")
                                       : own->setValue(key, "Update", REG_DWORD, v.data(), v.size());
            if (rc != ERROR_SUCCESS)
                childExit(1);
            send(written.out(), 'w');
        }
        own.reset();
        childExit(0);
    }
    int wrong = 0;
    for (int i = 0; i < Turns; ++i) {
        send(read.out(), 'r');
        ASSERT_TRUE(receive(written.in(), 'w')) << "turn " << i;
        for (int look = 0; look < 2; ++look) {
            RegValue value;
            const LONG rc = store->queryValue(key, "Update", value);
            const bool right = i % 3 == 2 ? rc == ERROR_FILE_NOT_FOUND : rc == ERROR_SUCCESS && value.data == dword(i);
            wrong += !right;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(waitChild(child), 0);
}

// A VFS over the default one that holds a writer inside its commit: with the writer's connection at
// synchronous=FULL, the sync of the WAL comes after its pages are written there (the write has raised
// its event) and before the commit is made visible to readers. When armed, the sync tells the test and
// waits for its word.
namespace pausing {

sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;
bool armed = false;
int readyFd = -1, goFd = -1;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int sync(sqlite3_file* f, int flags)
{
    if (armed && reinterpret_cast<File*>(f)->wal) {
        armed = false;
        send(readyFd, 'p');
        if (!receive(goFd, 'g'))
            childExit(5);
    }
    return real(f)->pMethods->xSync(real(f), flags);
}

int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->wal = flags & SQLITE_OPEN_WAL;
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (!file->real->pMethods) {
        f->pMethods = nullptr;
        return rc;
    }
    // Every method but the sync is the real file's.
    const sqlite3_io_methods* r = file->real->pMethods;
    methods = sqlite3_io_methods{};
    methods.iVersion = r->iVersion;
    methods.xClose = [](sqlite3_file* x) { return real(x)->pMethods->xClose(real(x)); };
    methods.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) { return real(x)->pMethods->xRead(real(x), b, n, o); };
    methods.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) {
        return real(x)->pMethods->xWrite(real(x), b, n, o);
    };
    methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 s) { return real(x)->pMethods->xTruncate(real(x), s); };
    methods.xSync = sync;
    methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) { return real(x)->pMethods->xFileSize(real(x), s); };
    methods.xLock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xLock(real(x), l); };
    methods.xUnlock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xUnlock(real(x), l); };
    methods.xCheckReservedLock = [](sqlite3_file* x, int* r) {
        return real(x)->pMethods->xCheckReservedLock(real(x), r);
    };
    methods.xFileControl = [](sqlite3_file* x, int op, void* a) { return real(x)->pMethods->xFileControl(real(x), op, a); };
    methods.xSectorSize = [](sqlite3_file* x) { return real(x)->pMethods->xSectorSize(real(x)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* x) {
        return real(x)->pMethods->xDeviceCharacteristics(real(x));
    };
    methods.xShmMap = [](sqlite3_file* x, int p, int s, int e, void volatile** m) {
        return real(x)->pMethods->xShmMap(real(x), p, s, e, m);
    };
    methods.xShmLock = [](sqlite3_file* x, int o, int n, int fl) { return real(x)->pMethods->xShmLock(real(x), o, n, fl); };
    methods.xShmBarrier = [](sqlite3_file* x) { real(x)->pMethods->xShmBarrier(real(x)); };
    methods.xShmUnmap = [](sqlite3_file* x, int d) { return real(x)->pMethods->xShmUnmap(real(x), d); };
    methods.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) {
        return real(x)->pMethods->xFetch(real(x), o, n, p);
    };
    methods.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) { return real(x)->pMethods->xUnfetch(real(x), o, p); };
    f->pMethods = &methods;
    return rc;
}

void install()
{
    base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    vfs.zName = "pausing";
    vfs.pNext = nullptr;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.xOpen = openFile;
    sqlite3_vfs_register(&vfs, 0);
}

}  // namespace pausing

TEST_F(RegistryCacheTest, AReadLandingInTheMiddleOfAnotherProcessesCommitKeepsNothingStale)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    const auto one = dword(1);
    ASSERT_EQ(store->setValue(key, "Update", REG_DWORD, one.data(), one.size()), ERROR_SUCCESS);
    // What the other process's commit changes: a value's data, a value and a key that were not there.
    struct Seen {
        std::vector<BYTE> update;
        LONG fresh;
        LONG sub;
        bool operator==(const Seen&) const = default;
    };
    auto look = [&] {
        Seen seen;
        RegValue value;
        if (store->queryValue(key, "Update", value) == ERROR_SUCCESS)
            seen.update = value.data;
        seen.fresh = store->queryValue(key, "Fresh", value);
        KeyId sub = 0;
        seen.sub = store->openKey(key, "Sub", sub);
        return seen;
    };
    const Seen old{one, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND};

    Pipe ready, go;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pausing::install();
        pausing::readyFd = ready.out();
        pausing::goFd = go.in();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "pausing") != SQLITE_OK)
            childExit(2);
        sqlite3_busy_timeout(db, 5000);
        const std::string k = std::to_string(key);
        const std::string change =
            "BEGIN; UPDATE key_values SET data = x'02000000' WHERE key = " + k + " AND lname = 'update'; " +
            "INSERT INTO key_values (key, name, lname, type, data) VALUES (" + k + ", 'Fresh', 'fresh', 4, " +
            "x'01000000'); INSERT INTO keys (parent, name, lname) VALUES (" + k + ", 'Sub', 'sub'); COMMIT";
        // A first commit puts the WAL's header in place, so that the second writes its pages only.
        if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "INSERT INTO meta (name, value) VALUES ('warm', 1)", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
            childExit(3);
        send(ready.out(), 'w');
        if (!receive(go.in(), 'g'))
            childExit(4);
        pausing::armed = true;
        if (sqlite3_exec(db, change.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            childExit(6);
        sqlite3_close(db);
        childExit(0);
    }

    ASSERT_TRUE(receive(ready.in(), 'w'));
    EXPECT_EQ(look(), old);
    const auto kept = store->storeLookups();
    EXPECT_EQ(look(), old);
    ASSERT_EQ(store->storeLookups(), kept) << "the answers were not kept before the writer began";
    send(go.out(), 'g');

    // The writer's pages are in the WAL and its commit not yet visible: the old answer is still the
    // right one, but it must not be kept.
    ASSERT_TRUE(receive(ready.in(), 'p'));
    const auto l0 = store->storeLookups();
    EXPECT_EQ(look(), old);
    const auto l1 = store->storeLookups();
    EXPECT_EQ(look(), old);
    const auto l2 = store->storeLookups();
    EXPECT_GE(l1 - l0, 3u);
    EXPECT_EQ(l2 - l1, l1 - l0) << "an answer read in the middle of the commit was kept";
    send(go.out(), 'g');
    ASSERT_EQ(waitChild(child), 0);

    // The commit finished without a further write to the files: nothing but the check tells.
    const Seen now{dword(2), ERROR_SUCCESS, ERROR_SUCCESS};
    EXPECT_EQ(look(), now);
    EXPECT_EQ(look(), now);
}

// The check for a writer never waits: while an import holds the database, the tick reads from the
// database and goes on, rather than stalling behind the import for the busy timeout.
TEST_F(RegistryCacheTest, ReadsWhileAnotherProcessHoldsTheDatabaseNeitherWaitNorKeep)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    const auto one = dword(1);
    ASSERT_EQ(store->setValue(key, "Update", REG_DWORD, one.data(), one.size()), ERROR_SUCCESS);

    Pipe held, done;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = childStore(file);
        const auto two = dword(2);
        // A write seen by the other (its event), then the database held as an import holds it.
        if (own->setValue(key, "Update", REG_DWORD, two.data(), two.size()) != ERROR_SUCCESS ||
            own->beginTransaction() != ERROR_SUCCESS || own->setValue(key, "Other", REG_DWORD, two.data(), 4) != ERROR_SUCCESS)
            childExit(1);
        send(held.out(), 'h');
        // Less than the store's busy timeout: a reader waiting for the writer would still wait when the
        // writer gives up and lets go.
        const bool answered = receive(done.in(), 'd', 4000);
        own->endTransaction(false);
        own.reset();
        childExit(answered ? 0 : 3);
    }
    ASSERT_TRUE(receive(held.in(), 'h'));
    const auto before = store->storeLookups();
    for (int i = 0; i < 3; ++i) {
        RegValue value;
        ASSERT_EQ(store->queryValue(key, "Update", value), ERROR_SUCCESS);
        EXPECT_EQ(value.data, dword(2));
    }
    EXPECT_EQ(store->storeLookups(), before + 3);  // each from the database: nothing kept meanwhile
    send(done.out(), 'd');
    EXPECT_EQ(waitChild(child), 0) << "3: the reads waited for the writer";
}

// A filter that makes inotify_init1 fail as it does when the user's inotify instances are used up.
bool refuseInotify()
{
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_inotify_init1, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EMFILE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(RegistryCacheTest, WithoutAWatchEveryReadGoesToTheDatabase)
{
    KeyId key = 0;
    bool created = false;
    ASSERT_EQ(store->createKey(user(), "Software\\Pelmora", key, created), ERROR_SUCCESS);
    const auto one = dword(1);
    ASSERT_EQ(store->setValue(key, "Update", REG_DWORD, one.data(), one.size()), ERROR_SUCCESS);
    store.reset();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!refuseInotify())
            childExit(77);
        auto own = childStore(file);
        if (own->watched())
            childExit(1);
        for (int i = 0; i < 10; ++i) {
            const auto lookups = own->storeLookups();
            KeyId opened = 0;
            RegValue value;
            if (own->openKey(own->rootKey(Hive::CurrentUser), "Software\\Pelmora", opened) != ERROR_SUCCESS ||
                own->queryValue(opened, "Update", value) != ERROR_SUCCESS || value.data != dword(1))
                childExit(2);
            if (own->storeLookups() != lookups + 3)  // two parts of the path and the value
                childExit(3);
        }
        childExit(0);
    }
    const int code = waitChild(child);
    if (code == 77)
        GTEST_SKIP() << "no seccomp filter on this machine";
    EXPECT_EQ(code, 0) << "1: a watch was set, 2: a read failed, 3: a read was answered from memory";
}

// A store reached through a symbolic link keeps its WAL beside the link's target; a "-wal" left beside
// the link (by an older copy, a backup tool, a user) is written by nobody. Another process's Applies,
// made through the link as the Manager makes them, must still reach the reader that keeps answers.
TEST_F(RegistryCacheTest, AStoreReachedThroughALinkSeesAnotherProcesssWritesDespiteAStrayWal)
{
    store.reset();
    const fs::path real = dir / "elsewhere", prefix = dir / "prefix";
    fs::create_directories(real);
    fs::create_directories(prefix);
    const fs::path target = real / "settings.db";
    file = prefix / "registry.db";
    fs::create_symlink(target, file);
    {
        std::string error;
        auto made = SqliteRegistry::open(target, error);
        ASSERT_TRUE(made) << error;
        KeyId key = 0;
        bool created = false;
        ASSERT_EQ(made->createKey(made->rootKey(Hive::CurrentUser), "Software\\Pelmora", key, created),
                  ERROR_SUCCESS);
        const auto zero = dword(0);
        ASSERT_EQ(made->setValue(key, "Update", REG_DWORD, zero.data(), zero.size()), ERROR_SUCCESS);
    }
    fs::remove(real / "settings.db-wal");
    fs::remove(real / "settings.db-shm");
    { std::ofstream stray(prefix / "registry.db-wal"); }

    store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->watched());
    KeyId key = 0;
    ASSERT_EQ(store->openKey(user(), "Software\\Pelmora", key), ERROR_SUCCESS);
    auto update = [&] {
        RegValue value;
        EXPECT_EQ(store->queryValue(key, "Update", value), ERROR_SUCCESS);
        return value.data;
    };
    ASSERT_EQ(update(), dword(0));
    const auto kept = store->storeLookups();
    ASSERT_EQ(update(), dword(0));
    ASSERT_EQ(store->storeLookups(), kept) << "the answer was not kept, so the test shows nothing";

    for (DWORD turn = 1; turn <= 3; ++turn) {
        ASSERT_EQ(inAnotherProcess([turn](SqliteRegistry& s) {
                      KeyId k = 0;
                      const auto v = dword(turn);
                      return s.openKey(s.rootKey(Hive::CurrentUser), "Software\\Pelmora", k) == ERROR_SUCCESS &&
                             s.setValue(k, "Update", REG_DWORD, v.data(), v.size()) == ERROR_SUCCESS;
                  }),
                  0);
        EXPECT_EQ(update(), dword(turn)) << "Apply " << turn << " was not seen";
    }
    EXPECT_EQ(fs::file_size(prefix / "registry.db-wal"), 0u) << "the stray file was written";
}

TEST(RegistryCacheBudget, AnswersStayWithinTheBudget)
{
    RegistryCache cache(4096);
    RegValue small{"Small", REG_DWORD, {1, 0, 0, 0}};
    cache.keepValue(1, "small", small);
    cache.keepChild(1, "sub", 5);
    cache.keepChild(1, "none", std::nullopt);
    cache.keepKeyExists(5, true);
    ASSERT_NE(cache.value(1, "small"), nullptr);
    ASSERT_TRUE(*cache.value(1, "small"));
    EXPECT_EQ((*cache.value(1, "small"))->data, small.data);
    ASSERT_NE(cache.child(1, "sub"), nullptr);
    EXPECT_EQ(*cache.child(1, "sub"), std::optional<KeyId>(5));
    ASSERT_NE(cache.child(1, "none"), nullptr);
    EXPECT_FALSE(*cache.child(1, "none"));
    EXPECT_EQ(cache.child(2, "sub"), nullptr);
    EXPECT_EQ(cache.child(1, "su"), nullptr);

    // Too large to keep at all: not kept, and the others stay.
    cache.keepValue(1, "huge", RegValue{"Huge", REG_BINARY, std::vector<BYTE>(5000)});
    EXPECT_EQ(cache.value(1, "huge"), nullptr);
    EXPECT_NE(cache.value(1, "small"), nullptr);

    // Fits only when the others go: kept, and the total stays within the budget.
    cache.keepValue(1, "big", RegValue{"Big", REG_BINARY, std::vector<BYTE>(3500)});
    EXPECT_NE(cache.value(1, "big"), nullptr);
    EXPECT_EQ(cache.value(1, "small"), nullptr);
    EXPECT_LE(cache.bytes(), 4096u);
    for (int i = 0; i < 100; ++i) {
        cache.keepKeyExists(100 + i, true);
        EXPECT_LE(cache.bytes(), 4096u);
    }
}

}  // namespace
