// The prefix: where it is, what a fresh one holds, and the path mapping both ways.
#include "platform/PrefixFixture.h"

#include "Prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pelmora_test::ScopedEnv;
using pelmora_test::TempDir;

namespace {

// One row of the table. A null pointer leaves the variable unset while "" sets it to an empty
// text, two states that must lead to the same place. The name becomes part of the test's name, so
// it may hold only letters and digits.
struct LocationCase {
    const char* name;
    const char* prefix;  // nullptr: unset
    const char* xdgDataHome;
    const char* home;
    const char* expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrefixLocation : public ::testing::TestWithParam<LocationCase> {};

// Sets all three variables in every case, also those the case leaves out, so that the environment
// of whoever runs the tests cannot show through.
TEST_P(PrefixLocation, FollowsTheEnvironment)
{
    const LocationCase& c = GetParam();
    // Carries the difference between unset and empty over to ScopedEnv, which unsets the variable
    // for nullopt and sets it for "".
    auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    ScopedEnv prefix("PELMORA_PREFIX", opt(c.prefix));
    ScopedEnv xdg("XDG_DATA_HOME", opt(c.xdgDataHome));
    ScopedEnv home("HOME", opt(c.home));
    EXPECT_EQ(platform::Prefix::defaultLocation(), fs::path(c.expected));
}

// Goes down the order of precedence: PELMORA_PREFIX is taken as it is, XDG_DATA_HOME gets
// "pelmora" added, and HOME gets ".local/share/pelmora". With "rel/data" in the second, the result
// is the same as with it unset.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefixLocation,
    ::testing::Values(LocationCase{"PrefixFirst", "/srv/p", "/data", "/home/me", "/srv/p"},
                      LocationCase{"XdgDataHome", nullptr, "/data", "/home/me", "/data/pelmora"},
                      LocationCase{"EmptyPrefixIsUnset", "", "/data", "/home/me", "/data/pelmora"},
                      LocationCase{"Home", nullptr, nullptr, "/home/me", "/home/me/.local/share/pelmora"},
                      LocationCase{"EmptyXdgIsUnset", nullptr, "", "/home/me", "/home/me/.local/share/pelmora"},
                      // A relative XDG_DATA_HOME is invalid and ignored.
                      LocationCase{"RelativeXdgIgnored", nullptr, "rel/data", "/home/me",
                                   "/home/me/.local/share/pelmora"}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

// Gives the permission bits with setuid, setgid and sticky, leaving out the file type, so the
// result compares directly with a value such as 0700. stat() follows links, so for a link this is
// the mode of its target.
mode_t modeOf(const fs::path& p)
{
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PrefixEnsure, MakesPrivateFoldersWhateverTheUmask)
{
    TempDir dir;
    // Under this mask a folder made with the usual 0777 would come out as 0775, open to the group.
    // Only a mode asked for explicitly gives the 0700 expected below.
    const mode_t oldMask = ::umask(002);
    const platform::Prefix prefix(dir.path() / "a" / "prefix");
    std::string error;
    // The result is kept and asserted after the old mask is back: the mask belongs to the whole
    // process, and an ASSERT that returned early would leave it changed for later tests.
    const bool ok = prefix.ensure(error);
    ::umask(oldMask);
    ASSERT_TRUE(ok) << error;
    // The folder "a" did not exist either, so a parent that ensure() has to make must be as
    // private as the prefix itself.
    for (const fs::path& p :
         {dir.path() / "a", prefix.root(), prefix.driveC(), prefix.windowsDir(), prefix.runDir()})
        EXPECT_EQ(modeOf(p), 0700u) << p;
    EXPECT_EQ(prefix.windowsDir(), prefix.root() / "drive_c" / "windows");
}

// Folders that exist already (made by hand, or by an older version) are the user's private ones too;
// the folder above the prefix is left as it is.
TEST(PrefixEnsure, TightensTheUsersOwnFoldersThatOthersMayEnter)
{
    TempDir dir;
    const platform::Prefix prefix(dir.path() / "prefix");
    for (const fs::path& p : {prefix.root(), prefix.driveC(), prefix.windowsDir(), prefix.runDir()}) {
        fs::create_directories(p);
        // Set explicitly because the umask takes bits away from what create_directories makes, and
        // the folders have to start wide open for the test to mean anything.
        ASSERT_EQ(::chmod(p.c_str(), 0777), 0);
    }
    ::chmod(dir.path().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(prefix.ensure(error)) << error;
    for (const fs::path& p : {prefix.root(), prefix.driveC(), prefix.windowsDir(), prefix.runDir()})
        EXPECT_EQ(modeOf(p), 0700u) << p;
    EXPECT_EQ(modeOf(dir.path()), 0755u);
}

// Root could write into the folder all the same, so a refusal here comes from the check of the
// owner and not from a failed system call.
TEST(PrefixEnsure, RefusesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    TempDir dir;
    const platform::Prefix prefix(dir.path() / "prefix");
    fs::create_directories(prefix.root());
    ASSERT_EQ(::chmod(prefix.root().c_str(), 0777), 0);
    ASSERT_EQ(::chown(prefix.root().c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(prefix.ensure(error));
    EXPECT_NE(error.find(prefix.root().string() + " belongs to another user"), std::string::npos) << error;
    // The mode is still wide open and drive C: was not made, so the owner is checked before
    // anything is tightened or created.
    EXPECT_EQ(modeOf(prefix.root()), 0777u);
    EXPECT_FALSE(fs::exists(prefix.driveC()));
}

// The check of a program that only uses the machine: each folder of the prefix, and the store (through
// its link) and its -wal and -shm files, refused when another user's, with ensure()'s reason; nothing
// made or changed.
TEST(PrefixIsUsersOwn, RefusesAFolderOrStoreOfAnotherUserAndMakesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    TempDir dir;
    const platform::Prefix prefix(dir.path() / "prefix");
    std::string error;
    EXPECT_TRUE(prefix.isUsersOwn(error)) << "a prefix not made yet passes: " << error;
    EXPECT_FALSE(fs::exists(prefix.root()));
    ASSERT_TRUE(prefix.ensure(error)) << error;
    // The real store lies outside the prefix and is reached by a link, so a check of the link's
    // own owner would miss a change of the target's.
    const fs::path elsewhere = dir.path() / "settings.db";
    pelmora_test::writeAll(elsewhere, "");
    fs::create_symlink(elsewhere, prefix.registryFile());
    const fs::path wal = prefix.registryFile().string() + "-wal", shm = prefix.registryFile().string() + "-shm";
    pelmora_test::writeAll(wal, "");
    pelmora_test::writeAll(shm, "");
    // With everything in place and owned by the user the check passes, so each refusal below comes
    // from the one owner that was changed.
    EXPECT_TRUE(prefix.isUsersOwn(error)) << error;

    // Pairs the path whose owner changes with the start of the message expected. For the linked
    // store the two differ: the target is given away, but the message names the link inside the
    // prefix, the path the user knows.
    const std::pair<fs::path, std::string> cases[] = {
        {prefix.root(), "The folder " + prefix.root().string()},
        {prefix.driveC(), "The folder " + prefix.driveC().string()},
        {prefix.windowsDir(), "The folder " + prefix.windowsDir().string()},
        {prefix.runDir(), "The folder " + prefix.runDir().string()},
        {elsewhere, "The settings store " + prefix.registryFile().string()},
        {wal, "The settings store " + wal.string()},  // the store's journal is read as the store
        {shm, "The settings store " + shm.string()},
    };
    for (const auto& [path, said] : cases) {
        SCOPED_TRACE(path);
        const auto mode = modeOf(path);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        // Emptied so that a text left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(prefix.isUsersOwn(error));
        EXPECT_EQ(error, said + " belongs to another user (uid 65534); the programs keep their settings only in a "
                                "folder of your own (set PELMORA_PREFIX to one)");
        EXPECT_EQ(modeOf(path), mode) << "a check changes nothing";
        // Given back to root, the user this test runs as, before the next case. Otherwise the
        // earlier folder would still be refused and hide whether the next path is checked at all.
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    }
}

// A plain file stands where the prefix's folder should be, which stops root as well. The message
// has to name the path, so that the user can find what is in the way.
TEST(PrefixEnsure, FailsWithAReasonWhenAFileIsInTheWay)
{
    TempDir dir;
    pelmora_test::writeAll(dir.path() / "prefix", "not a folder");
    const platform::Prefix prefix(dir.path() / "prefix");
    std::string error;
    EXPECT_FALSE(prefix.ensure(error));
    EXPECT_NE(error.find((dir.path() / "prefix").string()), std::string::npos) << error;
}

TEST(PrefixEnsure, ProvisionsSystemIniOnceAndNeverOverwritesIt)
{
    TempDir dir;
    const platform::Prefix prefix(dir.path() / "prefix");
    std::string error;
    ASSERT_TRUE(prefix.ensure(error)) << error;
    const fs::path ini = prefix.windowsDir() / "SYSTEM.INI";
    // Kept for the last check of the test, after the file has been replaced.
    const std::string fresh = pelmora_test::readAll(ini);

    platform::host::HostProfileFiles files;
    // The sections a Windows 98 machine has; nothing that the disk cache or tweak pages would read as
    // a setting of their own.
    const auto sections = files.names(ini, "");
    for (const char* s : {"boot", "386Enh", "vcache"})
        EXPECT_NE(std::find(sections.begin(), sections.end(), s), sections.end()) << s;
    EXPECT_EQ(files.readString(ini, "boot", "shell"), "Explorer.exe");
    // The section is there but has no key, so the disk cache page finds no setting on a fresh
    // prefix.
    EXPECT_TRUE(files.names(ini, "vcache").empty());
    for (const char* key : {"PageBuffers", "ConservativeSwapfileUsage"})
        EXPECT_EQ(files.readString(ini, "386Enh", key), std::nullopt) << key;

    // Stands for a user's own edit. It drops [boot] and [386Enh], so a second ensure() that filled
    // in missing sections would be noticed as well as one that rewrote the file.
    pelmora_test::writeAll(ini, "[vcache]\nMinFileCache=512\n");
    ASSERT_TRUE(prefix.ensure(error)) << error;
    EXPECT_EQ(pelmora_test::readAll(ini), "[vcache]\nMinFileCache=512\n");
    // Guards the check above: if the provisioned text were the same as the edit, an overwrite
    // would go unnoticed.
    EXPECT_NE(fresh, pelmora_test::readAll(ini));
}

// On a file system that tells case apart, a plain look for "windows" or "SYSTEM.INI" would miss
// these and make a second set beside them, leaving two files for one Windows name.
TEST(PrefixEnsure, KeepsASystemIniOfAnotherCase)
{
    TempDir dir;
    const platform::Prefix prefix(dir.path() / "prefix");
    fs::create_directories(prefix.root() / "drive_c" / "WINDOWS");
    pelmora_test::writeAll(prefix.root() / "drive_c" / "WINDOWS" / "system.ini", "[boot]\n");
    std::string error;
    ASSERT_TRUE(prefix.ensure(error)) << error;
    std::vector<std::string> entries;
    // Lists the whole folder instead of asking for one name, so a twin in any spelling would show
    // up as an extra entry.
    for (const auto& e : fs::directory_iterator(prefix.driveC()))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"WINDOWS"});
    entries.clear();
    for (const auto& e : fs::directory_iterator(prefix.driveC() / "WINDOWS"))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"system.ini"});
    EXPECT_EQ(pelmora_test::readAll(prefix.root() / "drive_c" / "WINDOWS" / "system.ini"), "[boot]\n");
}

// Relies on the fixture having run ensure(): the lookups in any case below need the Windows folder
// and its SYSTEM.INI to exist on disk.
class PrefixPaths : public pelmora_test::FreshPrefix {};

TEST_F(PrefixPaths, HostToWindows)
{
    const fs::path c = prefix().driveC();
    // A null windows text marks a path outside drive C: whose expected form is worked out in the
    // loop, since the temporary folder has a new name in each run. The Windows folder comes out as
    // "WINDOWS" although it is lower case on disk, while "Program Files" keeps its case.
    // "drive_cc" shows that whole folder names are compared: it begins with "drive_c" but is not
    // inside it.
    const struct {
        fs::path host;
        const char* windows;
    } cases[] = {
        {c, "C:\\"},
        {c / "", "C:\\"},
        {prefix().windowsDir(), "C:\\WINDOWS"},
        {prefix().windowsDir() / "SYSTEM.INI", "C:\\WINDOWS\\SYSTEM.INI"},
        {c / "Program Files" / "Pelmora", "C:\\Program Files\\Pelmora"},
        {c / "sub" / ".." / "x", "C:\\x"},
        {"/usr/lib/pelmora", "Z:\\usr\\lib\\pelmora"},
        {"/usr/lib/pelmora/", "Z:\\usr\\lib\\pelmora"},
        {"/", "Z:\\"},
        {prefix().root(), nullptr},  // the prefix itself lies outside drive C:
        {prefix().root() / "drive_cc", nullptr},
    };
    for (const auto& t : cases) {
        // Builds the drive Z: form by turning each slash round: /tmp/p/drive_cc becomes
        // Z:\tmp\p\drive_cc.
        const std::string expected = t.windows ? std::string(t.windows) : "Z:" + [&] {
            std::string s = t.host.string();
            std::replace(s.begin(), s.end(), '/', '\\');
            return s;
        }();
        EXPECT_EQ(prefix().toWindowsPath(t.host), expected) << t.host;
    }
}

TEST_F(PrefixPaths, WindowsToHost)
{
    const fs::path c = prefix().driveC();
    const fs::path win = prefix().windowsDir();
    // Made in mixed case so that "PROGRAM FILES\pelmora" has folders to match. Pelmora.exe is not
    // made, so that last part keeps the spelling it was given.
    fs::create_directories(c / "Program Files" / "Pelmora");
    // No host path means that the text must be refused. Besides drives other than C: and Z:, that
    // covers each form without both a drive and a root: "C:x.ini" depends on a current folder,
    // "\x.ini" on a current drive, and a share has no drive at all.
    const struct {
        const char* windows;
        std::optional<fs::path> host;
    } cases[] = {
        {"C:\\WINDOWS", win},
        {"c:\\windows\\system.ini", win / "SYSTEM.INI"},  // the existing file's own case
        {"C:/Windows/System.ini", win / "SYSTEM.INI"},    // forward slashes
        {"C:\\WINDOWS\\NEW.INI", win / "NEW.INI"},        // a new name keeps its case
        {"C:\\PROGRAM FILES\\pelmora\\Pelmora.exe", c / "Program Files" / "Pelmora" / "Pelmora.exe"},
        {"C:\\Missing\\Deeper\\a.ini", c / "Missing" / "Deeper" / "a.ini"},
        {"C:\\", c},
        {"C:\\..\\..\\etc\\passwd", c / "etc" / "passwd"},  // ".." stops at the drive's root
        {"C:\\.\\WINDOWS\\\\SYSTEM.INI", win / "SYSTEM.INI"},
        {"Z:\\", fs::path("/")},
        {"z:/usr/lib", fs::path("/usr/lib")},
        {"D:\\x.ini", std::nullopt},
        {"A:\\", std::nullopt},
        {"C:x.ini", std::nullopt},
        {"C:", std::nullopt},
        {"\\x.ini", std::nullopt},
        {"x\\y.ini", std::nullopt},
        {"\\\\server\\share\\a.ini", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& t : cases)
        EXPECT_EQ(prefix().toHostPath(t.windows), t.host) << t.windows;
}

// Needs a temporary folder on a file system that tells case apart, since "Install" and "INSTALL"
// have to exist side by side in the second half.
TEST_F(PrefixPaths, ZLookupsFallBackToAnyCase)
{
    fs::create_directories(temp() / "Install");
    std::string tempWin = prefix().toWindowsPath(temp());
    // Only "Install" exists at this point, so "INSTALL" finds it, while the missing Manager.exe is
    // passed on as written.
    EXPECT_EQ(prefix().toHostPath(tempWin + "\\INSTALL\\Manager.exe"), temp() / "Install" / "Manager.exe");
    // Where the exact name exists it is taken as it is, even beside one of another case.
    fs::create_directories(temp() / "INSTALL");
    EXPECT_EQ(prefix().toHostPath(tempWin + "\\INSTALL"), temp() / "INSTALL");
}

// Not every path here exists, so the mapping must not depend on that. The first one goes out as
// C:\WINDOWS\SYSTEM.INI and returns to the lower-case folder only through the lookup in any case;
// the last two travel by drive Z:.
TEST_F(PrefixPaths, RoundTrips)
{
    for (const fs::path& p : {prefix().windowsDir() / "SYSTEM.INI", prefix().driveC() / "a b" / "c.txt",
                              fs::path("/usr/share/doc"), temp() / "x"}) {
        EXPECT_EQ(prefix().toHostPath(prefix().toWindowsPath(p)), p) << p;
    }
}

TEST(CurrentPrefix, IsTheOneSet)
{
    // The current prefix is shared by the whole process, so it is put back at the end. The checks
    // between are EXPECTs, which do not return early, so the last line is reached even when one
    // fails.
    const platform::Prefix saved = platform::currentPrefix();
    platform::setCurrentPrefix(platform::Prefix("/tmp/some/where"));
    EXPECT_EQ(platform::currentPrefix().root(), fs::path("/tmp/some/where"));
    EXPECT_EQ(platform::currentPrefix().windowsDir(), fs::path("/tmp/some/where/drive_c/windows"));
    platform::setCurrentPrefix(saved);
}

}  // namespace
