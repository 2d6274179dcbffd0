// INI files on disk: Windows' lookup rules on awkward files, writes that keep every other byte, and
// writers in two processes.
#include "platform/PrefixFixture.h"

#include "host/ProfileFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pelmora_test::readAll;
using pelmora_test::TempDir;
using pelmora_test::writeAll;

namespace {

class ProfileFilesTest : public ::testing::Test {
protected:
    fs::path file() const { return m_dir.path() / "test.ini"; }
    TempDir m_dir;
    platform::host::HostProfileFiles files;
};

struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST_F(ProfileFilesTest, ReadsAwkwardFiles)
{
    const std::string longValue(100 * 1024, 'x');
    // A file of exactly the size of the reader's first buffer: the read that follows gives 0 bytes.
    const std::string firstBuffer = "[s]\nk=1\n;" + std::string(16384 - 10, 'p') + "\n";
    const ReadCase cases[] = {
        {"plain", "[vcache]\nMinFileCache=2048\n", "vcache", "MinFileCache", "2048"},
        {"case of section and key", "[VCache]\nminfilecache=2048\n", "vCACHE", "MINFILECACHE", "2048"},
        {"case of the letters at the ends of the alphabet", "[Az]\nchunksize=512\n", "aZ", "CHUNKSIZE", "512"},
        {"blanks around names and value", "  [ vcache ]  \n\t MinFileCache \t=  2048  \n", "vcache",
         "MinFileCache", "2048"},
        {"blanks around the caller's names", "[vcache]\nMinFileCache=1\n", " vcache ", "MinFileCache ", "1"},
        {"no final newline", "[vcache]\nMinFileCache=2048", "vcache", "MinFileCache", "2048"},
        {"CRLF", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "b", "k", "2"},
        {"CRLF and LF mixed", "[a]\r\nk=1\n[b]\nj=3\r\nk=2", "b", "k", "2"},
        {"binary bytes around", std::string("\x01\xff\x00junk\n[s]\nbin=\x80\x00\x7f\nk=v\n", 27), "s", "k", "v"},
        {"binary bytes in the value", std::string("[s]\nk=a\x00\xff", 9) + "b\n", "s", "k",
         std::string("a\x00\xff", 3) + "b"},
        {"100 kB line", "[s]\nlong=" + longValue + "\nafter=1\n", "s", "long", longValue},
        {"after a 100 kB line", "[s]\nlong=" + longValue + "\nafter=1\n", "s", "after", "1"},
        {"duplicate keys: first wins", "[s]\nk=first\nk=second\n", "s", "k", "first"},
        {"duplicate sections: first wins", "[s]\nk=first\n[t]\n[S]\nk=second\nj=only\n", "s", "k", "first"},
        {"a later duplicate section is never read", "[s]\nk=first\n[S]\nj=only\n", "s", "j", std::nullopt},
        {"value with '='", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"blank value", "[s]\nk= \t\v \r\n", "s", "k", ""},
        {"comment is no key", "[s]\n;k=1\n", "s", ";k", std::nullopt},
        {"line without '='", "[s]\nk\n", "s", "k", std::nullopt},
        {"key before any section", "k=1\n[s]\n", "s", "k", std::nullopt},
        {"missing key", "[s]\nk=1\n", "s", "j", std::nullopt},
        {"missing section", "[s]\nk=1\n", "t", "k", std::nullopt},
        {"key of another section", "[s]\nk=1\n[t]\n", "t", "k", std::nullopt},
        {"section without ']'", "[s\nk=1\n", "s", "k", "1"},
        {"byte order mark", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"empty file", "", "s", "k", std::nullopt},
        {"a file of exactly 16 kB", firstBuffer, "s", "k", "1"},
    };
    for (const ReadCase& c : cases) {
        writeAll(file(), c.content);
        EXPECT_EQ(files.readString(file(), c.section, c.key), c.expected) << c.name;
    }
    EXPECT_EQ(files.readString(m_dir.path() / "missing.ini", "s", "k"), std::nullopt);
}

TEST_F(ProfileFilesTest, ListsSectionsAndKeysOnceInFileOrder)
{
    writeAll(file(), "junk=1\n[One]\nb=1\n;c=2\nA=3\nB=4\n\n[two]\nz=1\n[ONE]\nlater=1\n[]\n");
    EXPECT_EQ(files.names(file(), ""), (std::vector<std::string>{"One", "two", ""}));
    EXPECT_EQ(files.names(file(), "one"), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(files.names(file(), "three"), std::vector<std::string>{});
    EXPECT_EQ(files.names(m_dir.path() / "missing.ini", ""), std::vector<std::string>{});
}

std::string trimmedCopy(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::optional<std::string> value;
    std::string after;
    bool keepEmptyFile = false;  // an empty `before` is an empty file, not a missing one
};

// Every case states the whole file afterwards: whatever is not the changed line must be byte for byte
// what it was.
TEST_F(ProfileFilesTest, WritesChangeOnlyTheirLine)
{
    const std::string binary("\x01\xfe\x00\x80", 4);
    const WriteCase cases[] = {
        {"replace keeps the line's blanks", "[s]\r\n  Key =  old  \r\n", "s", "key", "new",
         "[s]\r\n  Key =  new  \r\n"},
        {"replace amid binary bytes and mixed line ends", "; " + binary + "\r\n[s]\nk=1\r\nj=" + binary + "\n",
         "S", "K", "22", "; " + binary + "\r\n[s]\nk=22\r\nj=" + binary + "\n"},
        {"replace on a last line without a newline", "[s]\nk=1", "s", "k", "2", "[s]\nk=2"},
        {"replace an empty value", "[s]\nk=   \n", "s", "k", "9", "[s]\nk=9\n"},
        {"empty a value, keeping the blanks after it", "[s]\nk=1 \t\n", "s", "k", "", "[s]\nk= \t\n"},
        {"replace only the first of duplicates", "[s]\nk=1\nk=2\n", "s", "k", "3", "[s]\nk=3\nk=2\n"},
        {"replace in the first of duplicate sections", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "3",
         "[s]\nk=3\n[S]\nk=2\n"},
        {"new key goes after the section's last line", "[s]\r\nk=1\r\n\r\n[t]\r\nx=1\r\n", "s", "j", "2",
         "[s]\r\nk=1\r\nj=2\r\n\r\n[t]\r\nx=1\r\n"},
        {"new key after a comment that closes the section", "[s]\nk=1\n; end\n\n[t]\n", "s", "j", "2",
         "[s]\nk=1\n; end\nj=2\n\n[t]\n"},
        {"new key in an empty section", "[a]\n[s]\n[t]\n", "s", "j", "2", "[a]\n[s]\nj=2\n[t]\n"},
        {"new key where the file has no final newline", "[s]\r\nk=1", "s", "j", "2", "[s]\r\nk=1\r\nj=2\r\n"},
        {"new key after a last line ending in a lone CR", "[s]\nk=1\r", "s", "j", "2", "[s]\nk=1\r\nj=2\n"},
        {"replace on a last line ending in a lone CR", "[s]\nk=1\r", "s", "k", "2", "[s]\nk=2\r"},
        {"new section after a lone CR", "[s]\r\nk=1\r", "t", "k", "1", "[s]\r\nk=1\r\r\n\r\n[t]\r\nk=1\r\n"},
        {"new section at the end", "[s]\nk=1\n", "vcache", "MinFileCache", "2048",
         "[s]\nk=1\n\n[vcache]\nMinFileCache=2048\n"},
        {"new section after a blank last line", "[s]\r\nk=1\r\n\r\n", "t", "k", "1",
         "[s]\r\nk=1\r\n\r\n[t]\r\nk=1\r\n"},
        {"new section, no final newline", "[s]\nk=1", "t", "k", "1", "[s]\nk=1\n\n[t]\nk=1\n"},
        {"new file", "", "vcache", "CHUNKSIZE", "512", "[vcache]\r\nCHUNKSIZE=512\r\n"},
        {"existing empty file", std::string(), "vcache", "CHUNKSIZE", "512", "[vcache]\r\nCHUNKSIZE=512\r\n",
         true},
        {"value trimmed as a read would give it", "[s]\n", "s", "k", "  v  ", "[s]\nk=v\n"},
        {"remove a key", "[s]\r\nk=1\r\nj=2\r\n", "s", "K", std::nullopt, "[s]\r\nj=2\r\n"},
        {"remove a last key without a newline", "[s]\nj=2\nk=1", "s", "k", std::nullopt, "[s]\nj=2\n"},
        {"remove every duplicate of the key", "[s]\nk=1\nj=2\nk=3\n[t]\nk=4\n", "s", "k", std::nullopt,
         "[s]\nj=2\n[t]\nk=4\n"},
        {"remove a missing key", "[s]\nj=2\n", "s", "k", std::nullopt, "[s]\nj=2\n"},
    };
    for (const WriteCase& c : cases) {
        fs::remove(file());
        if (!c.before.empty() || c.keepEmptyFile)
            writeAll(file(), c.before);
        ASSERT_TRUE(files.writeString(file(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(readAll(file()), c.after) << c.name;
        if (c.value)
            EXPECT_EQ(files.readString(file(), c.section, c.key), trimmedCopy(*c.value)) << c.name;
        else
            EXPECT_EQ(files.readString(file(), c.section, c.key), std::nullopt) << c.name;
    }
}

TEST_F(ProfileFilesTest, RemovingAKeyOfAMissingFileCreatesNothing)
{
    EXPECT_TRUE(files.writeString(file(), "s", "k", std::nullopt));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ProfileFilesTest, RemovesEverySectionOfTheName)
{
    writeAll(file(), "[a]\r\nx=1\r\n\r\n[S]\r\nk=1\r\n\r\n[b]\r\ny=2\r\n[s]\r\nk=2\r\n");
    ASSERT_TRUE(files.removeSection(file(), "s"));
    EXPECT_EQ(readAll(file()), "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    ASSERT_TRUE(files.removeSection(file(), "missing"));
    EXPECT_EQ(readAll(file()), "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
}

TEST_F(ProfileFilesTest, RefusesTextThatWouldAddLines)
{
    writeAll(file(), "[s]\nk=1\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "k", "1\r\n[boot]\r\nshell=x"},
        {"s", "k\nj", "1"},
        {"s]\n[t", "k", "1"},
        {"s", "a=b", "1"},
        {"s", "[boot", "1"},
        {"s", ";k", "1"},
        {"s", "  ", "1"},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_FALSE(files.writeString(file(), c.section, c.key, std::string(c.value))) << c.value;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(readAll(file()), "[s]\nk=1\n");
}

TEST_F(ProfileFilesTest, KeepsTheFileModeAndLeavesNoTemporaryFiles)
{
    writeAll(file(), "[s]\nk=1\n");
    ::chmod(file().c_str(), 0640);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(files.writeString(file(), "s", "k" + std::to_string(i), "v"));
    struct stat st;
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        entries.insert(e.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"test.ini", ".test.ini.lock"}));
}

// A writer killed between making its temporary file and renaming it leaves the file behind; the next
// write removes it when its writer is certainly gone, and never a file a live writer may still own.
TEST_F(ProfileFilesTest, RemovesTheTemporaryFilesOfDeadWriters)
{
    writeAll(file(), "[s]\nk=1\n");
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string me = std::to_string(::getpid()), gone = std::to_string(dead);

    auto temporary = [&](const std::string& name, bool old) {
        writeAll(m_dir.path() / name, "[s]\nk=half");
        if (old) {
            // Written long before this process started: whoever had this pid then is gone.
            const timespec times[2] = {{946684800, 0}, {946684800, 0}};
            ::utimensat(AT_FDCWD, (m_dir.path() / name).c_str(), times, 0);
        }
        return name;
    };
    const std::set<std::string> removed = {
        temporary(".test.ini." + gone + ".0.0badf00d.tmp", false),
        temporary(".test.ini." + me + ".3.deadbeef.tmp", true),
    };
    const std::set<std::string> kept = {
        temporary(".test.ini." + me + ".7.0123abcd.tmp", false),      // this live process's, just written
        temporary(".other.ini." + gone + ".0.0badf00d.tmp", false),   // another file's
        temporary(".test.ini." + gone + ".x.0badf00d.tmp", false),    // not a name we make
        temporary(".test.ini." + gone + ".0.0badf00d.tmp~", false),
        temporary("test.ini." + gone + ".0.0badf00d.tmp", false),
    };

    ASSERT_TRUE(files.writeString(file(), "s", "k", "2"));
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        entries.insert(e.path().filename().string());
    std::set<std::string> expected = kept;
    expected.insert({"test.ini", ".test.ini.lock"});
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(readAll(file()), "[s]\nk=2\n");
}

// A pid is given again: a temporary file written after the machine started, by a writer whose pid now
// belongs to a process that started later, is that dead writer's, and goes; the new process's own start
// time (not a figure beside it in /proc) tells.
TEST_F(ProfileFilesTest, RemovesATemporaryFileWhosePidNowBelongsToALaterProcess)
{
    writeAll(file(), "[s]\nk=1\n");
    const std::string name = ".test.ini." + std::to_string(::getpid()) + ".9.0badf00d.tmp";
    writeAll(m_dir.path() / name, "[s]\nk=half");
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const pid_t later = ::fork();  // started now, after the file's time below
    ASSERT_GE(later, 0);
    if (later == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string reused = ".test.ini." + std::to_string(later) + ".9.0badf00d.tmp";
    fs::rename(m_dir.path() / name, m_dir.path() / reused);
    const timespec times[2] = {{now.tv_sec - 5, 0}, {now.tv_sec - 5, 0}};  // long after the machine started
    ::utimensat(AT_FDCWD, (m_dir.path() / reused).c_str(), times, 0);

    const bool written = files.writeString(file(), "s", "k", "2");
    ::kill(later, SIGKILL);
    ::waitpid(later, nullptr, 0);
    ASSERT_TRUE(written);
    EXPECT_FALSE(fs::exists(m_dir.path() / reused));
}

// The lock file is opened without following a symbolic link: a link planted there cannot make a write
// create or lock a file elsewhere.
TEST_F(ProfileFilesTest, RefusesALockFileThatIsASymbolicLink)
{
    writeAll(file(), "[s]\nk=1\n");
    fs::create_symlink(m_dir.path() / "elsewhere", m_dir.path() / ".test.ini.lock");
    errno = 0;
    EXPECT_FALSE(files.writeString(file(), "s", "k", "2"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(fs::exists(m_dir.path() / "elsewhere"));
    EXPECT_EQ(readAll(file()), "[s]\nk=1\n");
}

TEST_F(ProfileFilesTest, WritesThroughASymbolicLink)
{
    writeAll(m_dir.path() / "real.ini", "[s]\nk=1\n");
    fs::create_symlink("real.ini", file());
    ASSERT_TRUE(files.writeString(file(), "s", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(readAll(m_dir.path() / "real.ini"), "[s]\nk=2\n");
}

TEST_F(ProfileFilesTest, FailsWhereTheFileCannotBeWritten)
{
    // A folder that is a regular file stops everyone, root included.
    writeAll(m_dir.path() / "plain", "");
    errno = 0;
    EXPECT_FALSE(files.writeString(m_dir.path() / "plain" / "x.ini", "s", "k", "v"));
    EXPECT_EQ(errno, ENOTDIR);

    // A file nobody may write is read-only, root or not.
    writeAll(file(), "[s]\nk=1\n");
    ::chmod(file().c_str(), 0444);
    errno = 0;
    EXPECT_FALSE(files.writeString(file(), "s", "k", "2"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readAll(file()), "[s]\nk=1\n");
}

// A write that cannot be completed (here the file size limit; a full disk is alike) fails with the
// reason, leaves the file as it was and no temporary file behind.
TEST_F(ProfileFilesTest, AFailedWriteLeavesTheFileAndNoTemporary)
{
    writeAll(file(), "[s]\nk=1\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);  // a write that loops for ever is a failure too
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::host::HostProfileFiles mine;
        errno = 0;
        const bool ok = mine.writeString(file(), "s", "k", std::string(200, 'x'));
        ::_exit(!ok && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readAll(file()), "[s]\nk=1\n");
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        entries.insert(e.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"test.ini", ".test.ini.lock"}));
}

// Two processes writing different keys of one file at the same time: the lock makes each
// read-modify-write whole, so no key is lost.
TEST_F(ProfileFilesTest, ConcurrentWritersInTwoProcessesLoseNothing)
{
    writeAll(file(), "[boot]\r\nshell=Explorer.exe\r\n");
    constexpr int kKeys = 80;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            platform::host::HostProfileFiles mine;
            bool ok = true;
            for (int i = 0; i < kKeys; ++i) {
                // Both children also rewrite one shared key, so their writes really collide.
                ok &= mine.writeString(file(), "vcache", "p" + std::to_string(c) + "k" + std::to_string(i),
                                       std::to_string(i));
                ok &= mine.writeString(file(), "shared", "last", std::to_string(c));
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(files.names(file(), "vcache").size(), 2u * kKeys);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(files.readString(file(), "vcache", "p" + std::to_string(c) + "k" + std::to_string(i)),
                      std::to_string(i));
    }
    EXPECT_EQ(files.readString(file(), "boot", "shell"), "Explorer.exe");
    EXPECT_EQ(files.names(file(), "").size(), 3u);
}

}  // namespace
