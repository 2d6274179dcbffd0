// GetPrivateProfileStringA and WritePrivateProfileStringA against Windows' results: outputs are filled
// with sentinels first, so what a call did not write shows.
#include "platform/PrefixFixture.h"

#include "win32/Profile.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

namespace fs = std::filesystem;
using pelmora_test::readAll;
using pelmora_test::writeAll;

namespace {

// Seeds a SYSTEM.INI in a fresh prefix, then calls the two profile functions on it and checks both
// the returned count and the exact bytes left behind. Most reads go into the fixture's buffer,
// which holds fresh sentinels whenever a check looks past the counted text, so a missing NUL or a
// write too far shows. Writes are judged by reading the file back as raw text, line ends included.
// The last tests swap in an empty machine or switch tracing on, both of which reach beyond the
// fixture's own members.
constexpr char kSentinel = '\xbd';

class ProfileStrings : public pelmora_test::FreshPrefix {
protected:
    void SetUp() override
    {
        FreshPrefix::SetUp();
        // Several tests compare against this text byte for byte, and the key listing counts its
        // names, so a changed line here moves the numbers there. The blank line between the
        // sections matters too: the write test checks on which side of it a new key lands.
        writeAll(systemIni(), "[vcache]\r\nMinFileCache=2048\r\nQuoted=\"a b\"\r\nSingle='c'\r\nLone=\"\r\n"
                              "Mixed=\"x'\r\n\r\n[386Enh]\r\nPageBuffers=32\r\n");
        std::memset(buf, kSentinel, sizeof buf);
    }
    // The buffer as far as the call may have written it, then the first untouched byte.
    std::string written(std::size_t n) const { return std::string(buf, n); }

    char buf[64];
};

TEST_F(ProfileStrings, ReadsAValueAndCountsIt)
{
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, sizeof buf, "SYSTEM.INI"), 4u);
    // The explicit length keeps the NUL inside the expected string: four digits, the terminator
    // and one sentinel make six bytes. Built from the bare literal, the string would end at "2048"
    // and the check past the text would be lost.
    EXPECT_EQ(written(6), std::string("2048\0\xbd", 6));
}

TEST_F(ProfileStrings, CutsToTheBufferLessOne)
{
    // A size of 3 leaves room for two characters and the NUL, so "2048" becomes "20" and the
    // result is 2, the characters copied and not the length of the value. With a size of 1 only
    // the NUL fits and the result is 0.
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, 3, "SYSTEM.INI"), 2u);
    EXPECT_EQ(written(4), std::string("20\0\xbd", 4));
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, 1, "SYSTEM.INI"), 0u);
    EXPECT_EQ(buf[0], '\0');
    std::memset(buf, kSentinel, sizeof buf);
    // A default is cut by the same rule as a stored value: size 5 keeps "defa" of "defaults".
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "missing", "defaults", buf, 5, "SYSTEM.INI"), 4u);
    EXPECT_EQ(written(6), std::string("defa\0\xbd", 6));
}

TEST_F(ProfileStrings, NothingWithoutABuffer)
{
    // Size 0 has no room even for a NUL, so the first byte must still be the sentinel. This
    // differs from size 1, where an empty string is written. A null buffer gives 0 whatever size
    // is claimed for it.
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, 0, "SYSTEM.INI"), 0u);
    EXPECT_EQ(buf[0], kSentinel);
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", nullptr, 10, "SYSTEM.INI"), 0u);
}

TEST_F(ProfileStrings, DefaultsWhenMissing)
{
    const struct {
        const char* section;
        const char* key;
        const char* def;
        const char* file;
        const char* expected;
    } cases[] = {
        {"vcache", "CHUNKSIZE", "0", "SYSTEM.INI", "0"},
        {"nosection", "MinFileCache", "0", "SYSTEM.INI", "0"},
        {"vcache", "CHUNKSIZE", "def  ", "SYSTEM.INI", "def"},  // trailing blanks of the default go
        {"vcache", "CHUNKSIZE", "  def", "SYSTEM.INI", "  def"},
        {"vcache", "CHUNKSIZE", "\"q\"", "SYSTEM.INI", "\"q\""},  // a default keeps its quotes
        {"vcache", "CHUNKSIZE", nullptr, "SYSTEM.INI", ""},
        {"vcache", "", "empty key", "SYSTEM.INI", "empty key"},
        {"vcache", "MinFileCache", "0", "MISSING.INI", "0"},
        {"vcache", "MinFileCache", "0", "D:\\SYSTEM.INI", "0"},  // no such drive
    };
    for (const auto& c : cases) {
        std::memset(buf, kSentinel, sizeof buf);
        const DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, sizeof buf, c.file);
        EXPECT_EQ(n, std::strlen(c.expected)) << c.key << " " << (c.def ? c.def : "NULL");
        // Two bytes past the count are the NUL and the first untouched byte. For "def  " the count
        // is 3, so five bytes are compared; for a null default it is 0 and the buffer must start
        // with a NUL followed by a sentinel.
        EXPECT_EQ(written(n + 2), std::string(c.expected) + std::string("\0\xbd", 2)) << c.key;
    }
}

TEST_F(ProfileStrings, StripsOnePairOfMatchingQuotes)
{
    const struct {
        // A pair needs two characters of the same kind, one at each end. Lone is a single quote
        // character that cannot be both ends, and Mixed opens with one kind and closes with the
        // other, so both come back unchanged.
        const char* key;
        const char* expected;
    } cases[] = {{"Quoted", "a b"}, {"Single", "c"}, {"Lone", "\""}, {"Mixed", "\"x'"}};
    for (const auto& c : cases) {
        const DWORD n = GetPrivateProfileStringA("vcache", c.key, "", buf, sizeof buf, "SYSTEM.INI");
        EXPECT_EQ(std::string(buf, n), c.expected) << c.key;
    }
}

TEST_F(ProfileStrings, FindsTheFileByAnyOfItsNames)
{
    writeAll(temp() / "Other.ini", "[s]\nk=z\n");
    // The prefix turns the host folder into a Windows path, so the last two cases reach a file
    // outside the Windows directory by its full name. OTHER.INI must find Other.ini even where the
    // host's file names are case-sensitive.
    const std::string tempWin = prefix().toWindowsPath(temp());
    const struct {
        std::string file;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SYSTEM.INI", "vcache", "MinFileCache", "2048"},
        {"system.ini", "vcache", "MinFileCache", "2048"},
        {"C:\\WINDOWS\\SYSTEM.INI", "vcache", "MinFileCache", "2048"},
        {"c:/windows/System.Ini", "vcache", "MinFileCache", "2048"},
        {tempWin + "\\Other.ini", "s", "k", "z"},
        {tempWin + "\\OTHER.INI", "s", "k", "z"},
    };
    for (const auto& c : cases) {
        const DWORD n = GetPrivateProfileStringA(c.section, c.key, "-", buf, sizeof buf, c.file.c_str());
        EXPECT_EQ(std::string(buf, n), c.expected) << c.file;
    }
}

TEST_F(ProfileStrings, RelativeNamesStartFromTheCurrentDirectory)
{
    fs::create_directories(temp() / "work" / "sub");
    writeAll(temp() / "work" / "sub" / "a.ini", "[s]\nk=rel\n");
    const fs::path saved = fs::current_path();
    // The current directory belongs to the whole process. It is put back before the results are
    // checked, so later tests do not start from this folder.
    fs::current_path(temp() / "work");
    const DWORD n = GetPrivateProfileStringA("s", "k", "-", buf, sizeof buf, "sub\\a.ini");
    // Dropping the first two characters takes off the drive letter and colon and leaves a path
    // that begins with a backslash. Such a name must be found from the root and not below the
    // current directory.
    const std::string rooted = prefix().toWindowsPath(temp() / "work" / "sub" / "a.ini").substr(2);
    char other[16];
    const DWORD m = GetPrivateProfileStringA("s", "k", "-", other, sizeof other, rooted.c_str());
    fs::current_path(saved);
    EXPECT_EQ(std::string(buf, n), "rel");
    EXPECT_EQ(std::string(other, m), "rel");
}

TEST_F(ProfileStrings, ListsSectionNames)
{
    // "vcache\0386Enh\0\0": the count leaves out the final NUL.
    const std::string all("vcache\0"
                          "386Enh\0\0",
                          15);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "ignored", "default", buf, sizeof buf, "SYSTEM.INI"), 14u);
    EXPECT_EQ(written(16), all + "\xbd");
    // Cut: the last name that starts is cut and followed by two NULs; the result is nSize - 2.
    std::memset(buf, kSentinel, sizeof buf);
    // Of 10 bytes, "vcache" and its NUL take 7 and two are kept for the closing NULs, which leaves
    // one for the next name: "3". The result is 10 - 2 = 8.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 10, "SYSTEM.INI"), 8u);
    EXPECT_EQ(written(11), std::string("vcache\0"
                                       "3\0\0\xbd",
                                       11));
    // Exactly room for the whole list.
    std::memset(buf, kSentinel, sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 15, "SYSTEM.INI"), 14u);
    EXPECT_EQ(written(16), all + "\xbd");
    // One short: the list is cut inside its last name.
    std::memset(buf, kSentinel, sizeof buf);
    // With 14 bytes, 14 - 7 - 2 = 5 characters of "386Enh" fit.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 14, "SYSTEM.INI"), 12u);
    EXPECT_EQ(written(15), std::string("vcache\0"
                                       "386En\0\0\xbd",
                                       15));
}

// The names copied so far can fill the buffer to one short of its end; the next name then has no room
// at all, and the list still ends in two NULs within the buffer.
TEST_F(ProfileStrings, CutsAListWhoseNamesFillTheBuffer)
{
    writeAll(systemIni(), "[ab]\n[c]\n");
    // "ab" and its NUL use three of the four bytes, and the last byte must be the second NUL, so
    // "c" is not started. The key list below does the same with size 7: two names take six bytes
    // and the result is 5.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 4, "SYSTEM.INI"), 2u);
    EXPECT_EQ(written(5), std::string("ab\0\0\xbd", 5));
    std::memset(buf, kSentinel, sizeof buf);
    writeAll(systemIni(), "[s]\nab=1\ncd=2\nef=3\n");
    EXPECT_EQ(GetPrivateProfileStringA("s", nullptr, nullptr, buf, 7, "SYSTEM.INI"), 5u);
    EXPECT_EQ(written(8), std::string("ab\0cd\0\0\xbd", 8));
}

// A NUL byte inside a name ends that name, an empty name is left out, and the names after them are
// still listed.
TEST_F(ProfileStrings, ANameEndsAtANulByte)
{
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes in the text; as a plain C string it would stop after
    // "[s]\na". The key "a\0b" is listed as "a", "\0x" comes out empty and is skipped, and "k"
    // still follows.
    writeAll(systemIni(), "[s]\na\0b=1\n\0x=3\nk=2\n[t\0u]\n[]\n[v]\n"s);
    EXPECT_EQ(GetPrivateProfileStringA("s", nullptr, nullptr, buf, sizeof buf, "SYSTEM.INI"), 4u);
    EXPECT_EQ(written(5), std::string("a\0k\0\0", 5));
    std::memset(buf, kSentinel, sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, sizeof buf, "SYSTEM.INI"), 6u);
    EXPECT_EQ(written(7), std::string("s\0t\0v\0\0", 7));
}

TEST_F(ProfileStrings, ListsKeyNames)
{
    // Each name counts with its NUL: 13 + 7 + 7 + 5 + 6 = 38. The closing NUL is not counted, and
    // the sentinel after it makes 40 bytes to compare.
    EXPECT_EQ(GetPrivateProfileStringA("VCACHE", nullptr, "default", buf, sizeof buf, "SYSTEM.INI"), 38u);
    EXPECT_EQ(written(40), std::string("MinFileCache\0Quoted\0Single\0Lone\0Mixed\0\0\xbd", 40));
    // A missing section lists nothing and so gives the default.
    std::memset(buf, kSentinel, sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA("nosection", nullptr, "default", buf, sizeof buf, "SYSTEM.INI"), 7u);
    EXPECT_EQ(written(9), std::string("default\0\xbd", 9));
    // A missing file lists no sections.
    std::memset(buf, kSentinel, sizeof buf);
    // Unlike the missing section above, a missing file does not bring in the default when section
    // names are asked for: the list is empty and the count is 0.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "default", buf, sizeof buf, "NONE.INI"), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileStrings, WritesRemovesAndDropsSections)
{
    EXPECT_EQ(WritePrivateProfileStringA("vcache", "CHUNKSIZE", "512", "SYSTEM.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("vcache", "MinFileCache", nullptr, "SYSTEM.INI"), TRUE);
    // Removing a key that is not there still succeeds and leaves the file's text alone.
    EXPECT_EQ(WritePrivateProfileStringA("vcache", "NotThere", nullptr, "SYSTEM.INI"), TRUE);
    // The new key goes after the last key of its section and before the blank line, so the gap to
    // the next section stays. Dropping the whole section later takes that blank line with it.
    EXPECT_EQ(readAll(systemIni()), "[vcache]\r\nQuoted=\"a b\"\r\nSingle='c'\r\nLone=\"\r\nMixed=\"x'\r\n"
                                    "CHUNKSIZE=512\r\n\r\n[386Enh]\r\nPageBuffers=32\r\n");
    EXPECT_EQ(WritePrivateProfileStringA("vcache", nullptr, nullptr, "SYSTEM.INI"), TRUE);
    EXPECT_EQ(readAll(systemIni()), "[386Enh]\r\nPageBuffers=32\r\n");
    // A new file in the Windows directory, named without a folder.
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "NEW.INI"), TRUE);
    EXPECT_EQ(readAll(prefix().windowsDir() / "NEW.INI"), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileStrings, WriteFailsAsFalse)
{
    writeAll(temp() / "plain", "");
    // "plain" is an ordinary file, so nothing can be created beneath it and the write has to fail
    // on the host's file system.
    const std::string underFile = prefix().toWindowsPath(temp() / "plain") + "\\x.ini";
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", underFile.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "D:\\x.ini"), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, "k", "v", "SYSTEM.INI"), FALSE);
    // Without a profile service there is nothing to write to.
    platform::Machine none;
    platform::installMachine(none);
    EXPECT_EQ(WritePrivateProfileStringA("s", "k", "v", "SYSTEM.INI"), FALSE);
    // Reading without the service still works as far as the default goes: "0" is copied and its
    // length 1 returned.
    EXPECT_EQ(GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, sizeof buf, "SYSTEM.INI"), 1u);
    EXPECT_STREQ(buf, "0");
}

TEST_F(ProfileStrings, TracesEachCall)
{
    const fs::path traceFile = temp() / "trace.log";
    {
        pelmora_test::ScopedEnv trace("PELMORA_TRACE", traceFile.string());
        // The trace settings are taken up when configure() runs, so it is called once while the
        // variable is set and again after the scope has ended, to stop tracing before the log is
        // read.
        platform::trace::configure();
        GetPrivateProfileStringA("vcache", "MinFileCache", "0", buf, 2048 > sizeof buf ? sizeof buf : 2048,
                                 "SYSTEM.INI");
        WritePrivateProfileStringA("vcache", "CHUNKSIZE", nullptr, "SYSTEM.INI");
    }
    platform::trace::configure();
    const std::string log = readAll(traceFile);
    // The buffer's address changes from run to run, so the check stops at its "0x" and resumes
    // with the size, 64, which is what the conditional in the call above yields.
    EXPECT_NE(log.find("GetPrivateProfileStringA(\"vcache\", \"MinFileCache\", \"0\", 0x"), std::string::npos)
        << log;
    EXPECT_NE(log.find(", 64, \"SYSTEM.INI\") = 4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WritePrivateProfileStringA(\"vcache\", \"CHUNKSIZE\", NULL, \"SYSTEM.INI\") = 1\n"),
              std::string::npos)
        << log;
}

}  // namespace
