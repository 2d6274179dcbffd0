// TIniFile on real files in a fresh prefix: its readers, and its error when a write fails.
#include "platform/PrefixFixture.h"

#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;
using pelmora_test::readAll;
using pelmora_test::writeAll;

namespace {

class IniFileTest : public pelmora_test::FreshPrefix {};

TEST_F(IniFileTest, ReadsStringsAndIntegers)
{
    writeAll(systemIni(), "[vcache]\nMinFileCache=2048\nHex=$1F\nCHex=0x10\nNeg= -7\nWord=abc\nBig=2147483648\n"
                          "Min=-2147483648\nAll=$FFFFFFFF\nTail=12 kb\nEmpty=\n");
    vcl::TIniFile ini("SYSTEM.INI");
    EXPECT_EQ(ini.FileName(), "SYSTEM.INI");
    EXPECT_EQ(ini.ReadString("vcache", "MinFileCache", "0"), "2048");
    EXPECT_EQ(ini.ReadString("vcache", "CHUNKSIZE", "0"), "0");
    EXPECT_EQ(ini.ReadString("VCACHE", "minfilecache", "0"), "2048");
    const struct {
        const char* key;
        int expected;
    } cases[] = {
        {"MinFileCache", 2048}, {"Hex", 31}, {"CHex", 16}, {"Neg", -7},   {"Word", -1},    {"Big", -1},
        {"Min", INT32_MIN},     {"All", -1}, {"Tail", -1}, {"Empty", -1}, {"Missing", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("vcache", c.key, -1), c.expected) << c.key;
    EXPECT_EQ(ini.ReadInteger("vcache", "All", 5), -1);  // $FFFFFFFF is a number: -1, not the default
}

TEST_F(IniFileTest, ReadsLongValuesCutAtItsBuffer)
{
    writeAll(systemIni(), "[s]\nlong=" + std::string(5000, 'x') + "\n");
    EXPECT_EQ(vcl::TIniFile("SYSTEM.INI").ReadString("s", "long", ""), std::string(2047, 'x'));
}

TEST_F(IniFileTest, TellsWhetherAValueExists)
{
    writeAll(systemIni(), "[386Enh]\nPageBuffers=32\nEmpty=\n;Comment=1\n");
    vcl::TIniFile ini("SYSTEM.INI");
    EXPECT_TRUE(ini.ValueExists("386Enh", "PageBuffers"));
    EXPECT_TRUE(ini.ValueExists("386enh", "pagebuffers"));
    EXPECT_TRUE(ini.ValueExists("386Enh", "Empty"));
    EXPECT_FALSE(ini.ValueExists("386Enh", "Comment"));
    EXPECT_FALSE(ini.ValueExists("386Enh", "ConservativeSwapfileUsage"));
    EXPECT_FALSE(ini.ValueExists("vcache", "PageBuffers"));
}

// Key lists whose first names fill the first list buffer (16384 bytes) to its last byte, to one short of
// it, or past it, with one more name behind them: every name is still found.
TEST_F(IniFileTest, FindsValuesInLongKeyLists)
{
    for (const std::size_t prefixBytes : {std::size_t{16382}, std::size_t{16383}, std::size_t{16384}}) {
        // Names of 9 characters and their NUL, then one that makes the prefix up exactly.
        std::string text = "[s]\n";
        std::size_t used = 0;
        for (int i = 0; prefixBytes - used > 20; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "k%08d", i);
            text += std::string(name) + "=1\n";
            used += 10;
        }
        const std::string filler(prefixBytes - used - 1, 'f');
        text += filler + "=1\nlast=1\n";
        writeAll(systemIni(), text);
        vcl::TIniFile ini("SYSTEM.INI");
        EXPECT_TRUE(ini.ValueExists("s", "k00000000")) << prefixBytes;
        EXPECT_TRUE(ini.ValueExists("s", filler)) << prefixBytes;
        EXPECT_TRUE(ini.ValueExists("s", "last")) << prefixBytes;
        EXPECT_FALSE(ini.ValueExists("s", "absent")) << prefixBytes;
    }
}

TEST_F(IniFileTest, WritesAndDeletes)
{
    writeAll(systemIni(), "[386Enh]\r\nPageBuffers=32\r\n");
    vcl::TIniFile ini("SYSTEM.INI");
    ini.WriteString("386Enh", "ConservativeSwapfileUsage", "1");
    ini.WriteInteger("vcache", "MinFileCache", 2048);
    ini.WriteInteger("vcache", "Neg", -5);
    ini.DeleteKey("386Enh", "PageBuffers");
    ini.DeleteKey("386Enh", "NotThere");
    ini.DeleteKey("NoSection", "NotThere");
    EXPECT_EQ(readAll(systemIni()),
              "[386Enh]\r\nConservativeSwapfileUsage=1\r\n\r\n[vcache]\r\nMinFileCache=2048\r\nNeg=-5\r\n");
}

TEST_F(IniFileTest, AFailedWriteRaisesWithTheFileName)
{
    // The Windows directory made a plain file: no write into it can work, whoever runs the test.
    fs::remove_all(prefix().windowsDir());
    writeAll(prefix().windowsDir(), "");
    vcl::TIniFile ini("SYSTEM.INI");
    try {
        ini.WriteString("vcache", "MinFileCache", "2048");
        FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to write to SYSTEM.INI");
    }
    EXPECT_THROW(ini.WriteInteger("vcache", "CHUNKSIZE", 512), vcl::Exception);
    // Removing a key reports nothing.
    EXPECT_NO_THROW(ini.DeleteKey("vcache", "MinFileCache"));
    EXPECT_EQ(ini.ReadString("vcache", "MinFileCache", "0"), "0");

    vcl::TIniFile elsewhere("D:\\SETTINGS.INI");
    try {
        elsewhere.WriteString("s", "k", "v");
        FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to write to D:\\SETTINGS.INI");
    }
}

TEST_F(IniFileTest, AReadOnlyFileRaisesToo)
{
    writeAll(systemIni(), "[vcache]\r\n");
    fs::permissions(systemIni(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_THROW(vcl::TIniFile("SYSTEM.INI").WriteString("vcache", "CHUNKSIZE", "512"), vcl::Exception);
    EXPECT_EQ(readAll(systemIni()), "[vcache]\r\n");
}

}  // namespace
