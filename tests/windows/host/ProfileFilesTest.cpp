// Profile files through Windows' own calls, and the per-user Windows folder the programs' SYSTEM.INI
// lives in: a value we write is the one Windows reads, and the other way round.
#include "HostFixture.h"

#include "Prefix.h"
#include "SystemIni.h"
#include "bridge/Profile.h"
#include "host/windows/ProfileFiles.h"
#include "win32/Kernel.h"
#include "win32/Profile.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using platform::Prefix;
using platform::host::WindowsProfileFiles;
using windows_host_test::InstalledMachine;
using windows_host_test::TempDir;

// Binary mode keeps each CR LF as it is in the file, so comparisons see the real bytes. A file
// that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What Windows itself reads from `file`.
std::string windowsReads(const char* section, const char* key, const std::filesystem::path& file)
{
    char buffer[256] = {};
    // The default "(none)" tells a missing key from one with an empty value, which would come back
    // as "".
    const std::uint32_t n = platform::bridge::getProfileString(section, key, "(none)", buffer, sizeof buffer,
                                                               file.string());
    return std::string(buffer, n);
}

// Gives each test a fresh prefix in its own temporary folder and a machine whose profile calls go
// to WindowsProfileFiles. The order of the members matters: prefix needs dir, and makeMachine()
// takes the address of profiles. Destruction runs backwards, so the empty machine is installed
// before profiles goes, and the folder is removed last.
class ProfileFilesTest : public ::testing::Test {
protected:
    ProfileFilesTest() : prefix(dir.path() / "Pelmora"), machine(makeMachine())
    {
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and a
        // constructor does not allow that.
        EXPECT_TRUE(prefix.ensure(error)) << error;
        platform::setCurrentPrefix(prefix);
    }
    platform::Machine makeMachine()
    {
        platform::Machine m;
        m.profiles = &profiles;
        return m;
    }

    TempDir dir;
    Prefix prefix;
    WindowsProfileFiles profiles;
    InstalledMachine machine;
};

TEST_F(ProfileFilesTest, TheFreshSystemIniIsInThePerUserWindowsFolder)
{
    const std::filesystem::path systemIni = dir.path() / "Pelmora" / "Windows" / "SYSTEM.INI";
    EXPECT_EQ(readFile(systemIni), platform::kFreshSystemIni);
    EXPECT_EQ(windowsReads("386Enh", "MinSPs", systemIni), "16");
    // An existing file is never written again.
    std::ofstream(systemIni, std::ios::binary) << "[own]\r\nx=1\r\n";
    // The temporary stream above closed at the end of its statement, so ensure() meets the
    // complete replacement file.
    std::string error;
    ASSERT_TRUE(prefix.ensure(error)) << error;
    EXPECT_EQ(readFile(systemIni), "[own]\r\nx=1\r\n");
}

TEST_F(ProfileFilesTest, WhatWeWriteWindowsReadsAndBack)
{
    // Through our functions, by the name the programs use: SYSTEM.INI in the Windows directory.
    ASSERT_TRUE(WritePrivateProfileStringA("vcache", "MaxFileCache", "4096", "SYSTEM.INI"));
    const std::filesystem::path systemIni = prefix.windowsDir() / "SYSTEM.INI";
    EXPECT_EQ(windowsReads("vcache", "MaxFileCache", systemIni), "4096");

    // Now the other way round: Windows writes the value and our function reads it, this time by
    // full path, with C:\WINDOWS standing for the prefix's Windows folder.
    std::uint32_t error = 0;
    ASSERT_TRUE(platform::bridge::writeProfileString("386Enh", "PageBuffers", "32", systemIni.string(), error));
    char buffer[32];
    // Filled with a byte that is not zero, so the string comparison below passes only if the call
    // wrote the terminator itself.
    std::memset(buffer, 0xbd, sizeof buffer);
    // The result counts the characters without the terminator, 2 for "32". A key not found would
    // give the empty default and 0.
    EXPECT_EQ(GetPrivateProfileStringA("386Enh", "PageBuffers", "", buffer, sizeof buffer, "C:\\WINDOWS\\SYSTEM.INI"),
              2u);
    EXPECT_STREQ(buffer, "32");
    // Every other line stays.
    EXPECT_EQ(windowsReads("boot", "shell", systemIni), "Explorer.exe");
}

TEST_F(ProfileFilesTest, MissingAndEmptyValuesDiffer)
{
    const std::filesystem::path file = dir.path() / "a.ini";
    std::ofstream(file, std::ios::binary) << "[s]\r\nempty=\r\n  padded  =  v  \r\n[s]\r\nlater=1\r\n";
    // A key with nothing after its equals sign gives an empty string; a missing key, section or
    // file gives nullopt. Names match in any case, and the blanks around key and value are
    // dropped.
    EXPECT_EQ(profiles.readString(file, "s", "empty"), std::optional<std::string>(""));
    EXPECT_EQ(profiles.readString(file, "S", "PADDED"), std::optional<std::string>("v"));
    EXPECT_EQ(profiles.readString(file, "s", "missing"), std::nullopt);
    EXPECT_EQ(profiles.readString(file, "nosection", "empty"), std::nullopt);
    EXPECT_EQ(profiles.readString(dir.path() / "nofile.ini", "s", "empty"), std::nullopt);
    // A value longer than the first buffer comes whole.
    const std::string longValue(1000, 'x');
    ASSERT_TRUE(profiles.writeString(file, "long", "v", longValue));
    EXPECT_EQ(profiles.readString(file, "long", "v"), longValue);
}

TEST_F(ProfileFilesTest, NamesRemovalsAndRefusals)
{
    const std::filesystem::path file = dir.path() / "b.ini";
    ASSERT_TRUE(profiles.writeString(file, "one", "a", std::string("1")));
    ASSERT_TRUE(profiles.writeString(file, "one", "b", std::string("2")));
    ASSERT_TRUE(profiles.writeString(file, "two", "c", std::string("3")));
    // An empty section name asks for the names of the sections, any other for the keys in that
    // section, both in file order. The first write above also made b.ini.
    EXPECT_EQ(profiles.names(file, ""), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(profiles.names(file, "one"), (std::vector<std::string>{"a", "b"}));

    // A nullopt value removes the key and leaves its neighbours, so only "b" remains in "one".
    ASSERT_TRUE(profiles.writeString(file, "one", "a", std::nullopt));
    EXPECT_EQ(profiles.names(file, "one"), (std::vector<std::string>{"b"}));
    ASSERT_TRUE(profiles.removeSection(file, "one"));
    EXPECT_EQ(profiles.names(file, ""), (std::vector<std::string>{"two"}));
    // Removing a section from a file that does not exist counts as success.
    EXPECT_TRUE(profiles.removeSection(dir.path() / "none.ini", "one"));

    // Lists longer than the first buffer come whole, however Windows cuts them.
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) {
        // Counting from 100 keeps each name at 14 characters, LongKeyName100 to LongKeyName159.
        // With a terminator each, the list takes 60 * 15 = 900 characters.
        many.push_back("LongKeyName" + std::to_string(100 + i));
        ASSERT_TRUE(profiles.writeString(file, "many", many.back(), std::string("v")));
    }
    EXPECT_EQ(profiles.names(file, "many"), many);

    // A file in a folder that is not there cannot be written.
    EXPECT_FALSE(profiles.writeString(dir.path() / "no" / "such" / "c.ini", "s", "k", std::string("v")));
}

TEST(PrefixTest, MapsOnlyTheWindowsDirectory)
{
    TempDir dir;
    const Prefix prefix(dir.path() / "P");
    const std::filesystem::path windows = dir.path() / "P" / "Windows";
    struct Case {
        const char* windowsPath;
        std::optional<std::filesystem::path> host;
    };
    // The Windows directory is matched as a whole component in any case, so Windows2 stays
    // outside, and what follows keeps its spelling. Dots and doubled slashes are resolved first,
    // and ".." stops at the root. Paths without both a drive and a root have no host path.
    const Case cases[] = {
        {"C:\\WINDOWS\\SYSTEM.INI", windows / "SYSTEM.INI"},
        {"c:/windows/system.ini", windows / "system.ini"},
        {"C:\\..\\..\\Windows\\a.ini", windows / "a.ini"},
        {"C:\\WINDOWS", windows},
        {"C:\\.\\WINDOWS\\\\.\\a.ini", windows / "a.ini"},
        {"C:\\", std::filesystem::path("C:\\")},
        {"C:\\Windows2\\a.ini", std::filesystem::path("C:\\Windows2\\a.ini")},
        {"D:\\x\\..\\y", std::filesystem::path("D:\\y")},
        {"Z:\\tmp\\trace.txt", std::filesystem::path("Z:\\tmp\\trace.txt")},
        {"C:x", std::nullopt},
        {"\\x", std::nullopt},
        {"x\\y", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowsPath);
        EXPECT_EQ(prefix.toHostPath(c.windowsPath), c.host);
    }
    // On the way back the directory is spelled C:\WINDOWS whatever its name on the host, and a
    // path outside it comes back unchanged.
    EXPECT_EQ(prefix.toWindowsPath(windows / "SYSTEM.INI"), "C:\\WINDOWS\\SYSTEM.INI");
    EXPECT_EQ(prefix.toWindowsPath(windows), "C:\\WINDOWS");
    EXPECT_EQ(prefix.toWindowsPath("D:\\Pelmora\\Pelmora.exe"), "D:\\Pelmora\\Pelmora.exe");
}

TEST(PrefixTest, AFileInTheWayIsNamed)
{
    TempDir dir;
    // A plain file named P stands where the prefix folder would go, so ensure() has to fail, and
    // its message must include the path.
    std::ofstream(dir.path() / "P") << "a file";
    std::string error;
    EXPECT_FALSE(Prefix(dir.path() / "P").ensure(error));
    EXPECT_NE(error.find("cannot be made"), std::string::npos) << error;
    EXPECT_NE(error.find((dir.path() / "P").string()), std::string::npos) << error;
}

TEST(PrefixTest, DefaultsToTheUsersLocalApplicationData)
{
    // ScopedEnv objects are undone in reverse order: chosen puts back the unset state it found,
    // and only then does noPrefix restore the value from before the test.
    windows_host_test::ScopedEnv noPrefix("PELMORA_PREFIX", std::nullopt);
    windows_host_test::ScopedEnv local("LOCALAPPDATA", std::string("C:\\Users\\me\\AppData\\Local"));
    EXPECT_EQ(Prefix::defaultLocation(), std::filesystem::path("C:\\Users\\me\\AppData\\Local\\Pelmora"));
    // PELMORA_PREFIX wins although LOCALAPPDATA is still set, and it is taken as it stands, with
    // no Pelmora folder added.
    windows_host_test::ScopedEnv chosen("PELMORA_PREFIX", std::string("C:\\elsewhere"));
    EXPECT_EQ(Prefix::defaultLocation(), std::filesystem::path("C:\\elsewhere"));
}

}  // namespace
