// The host's performance block, built from a stat file in a fixture proc folder and read back with
// the byte offsets of the platform's records.
#include "host/PerformanceData.h"

#include "win32/Time.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::host::HostPerformanceData;

class PerformanceDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-proc-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Rewritten in place, as the kernel's file is: the data source keeps its descriptor open.
    void writeStat(const std::string& text) { std::ofstream(dir / "stat", std::ios::trunc) << text; }

    std::vector<BYTE> query(HostPerformanceData& data, const char* name = "238")
    {
        DWORD size = 0;
        EXPECT_EQ(data.queryValue("", name, nullptr, nullptr, &size), ERROR_SUCCESS);
        std::vector<BYTE> block(size, 0xbd);
        DWORD type = 0;
        EXPECT_EQ(data.queryValue("", name, &type, block.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_BINARY);
        EXPECT_EQ(size, block.size());
        return block;
    }

    std::filesystem::path dir;
};

DWORD u32(const std::vector<BYTE>& b, std::size_t at)
{
    return DWORD(b.at(at)) | DWORD(b.at(at + 1)) << 8 | DWORD(b.at(at + 2)) << 16 | DWORD(b.at(at + 3)) << 24;
}
std::int64_t i64(const std::vector<BYTE>& b, std::size_t at)
{
    return static_cast<std::int64_t>(std::uint64_t(u32(b, at)) | std::uint64_t(u32(b, at + 4)) << 32);
}
std::string utf16(const std::vector<BYTE>& b, std::size_t at, std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const unsigned c = b.at(at + i) | b.at(at + i + 1) << 8;
        if (!c)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

struct Instance {
    std::string name;
    std::int64_t idle;
};

// The instances of the processor object, walked as a reader of the block does.
std::vector<Instance> instances(const std::vector<BYTE>& b)
{
    const std::size_t object = u32(b, 24);
    const std::size_t counterOffset = u32(b, object + u32(b, object + 8) + 36);
    std::vector<Instance> out;
    std::size_t at = object + u32(b, object + 4);
    for (LONG i = 0; i < static_cast<LONG>(u32(b, object + 40)); ++i) {
        const std::size_t counterBlock = at + u32(b, at);
        out.push_back({utf16(b, at + u32(b, at + 16), u32(b, at + 20)), i64(b, counterBlock + counterOffset)});
        at = counterBlock + u32(b, counterBlock);
    }
    EXPECT_EQ(at, b.size());
    return out;
}

std::int64_t hundredNs(std::int64_t ticks) { return ticks * 10000000 / sysconf(_SC_CLK_TCK); }

const char kTwoProcessors[] = "cpu  100 0 50 8000 200 0 0 0 0 0\n"
                              "cpu0 50 0 25 4100 100 0 0 0 0 0\n"
                              "cpu1 50 0 25 3900 100 0 0 0 0 0\n"
                              "intr 12345 0 0 0\n"
                              "ctxt 6789\n";

TEST_F(PerformanceDataTest, BlockLayout)
{
    writeStat(kTwoProcessors);
    HostPerformanceData data(dir);
    const std::vector<BYTE> b = query(data);

    // PERF_DATA_BLOCK
    EXPECT_EQ(utf16(b, 0, 8), "PERF");
    EXPECT_EQ(u32(b, 8), 1u);                 // LittleEndian
    EXPECT_EQ(u32(b, 12), 1u);                // Version
    EXPECT_EQ(u32(b, 16), 1u);                // Revision
    EXPECT_EQ(u32(b, 20), b.size());          // TotalByteLength
    const DWORD header = u32(b, 24);
    EXPECT_EQ(header % 8, 0u);
    EXPECT_GE(header, 88u + u32(b, 80));      // the record, then the system name
    EXPECT_EQ(u32(b, 28), 1u);                // NumObjectTypes
    EXPECT_EQ(u32(b, 84), 88u);               // SystemNameOffset
    EXPECT_FALSE(utf16(b, 88, u32(b, 80)).empty());
    SYSTEMTIME stamp;
    std::memcpy(&stamp, b.data() + 36, sizeof stamp);
    FILETIME converted;
    EXPECT_TRUE(SystemTimeToFileTime(&stamp, &converted));
    EXPECT_EQ(i64(b, 64), 1000000000);        // PerfFreq

    // PERF_OBJECT_TYPE
    const std::size_t object = header;
    EXPECT_EQ(u32(b, object + 0), b.size() - header);  // TotalByteLength
    EXPECT_EQ(u32(b, object + 4), 64u + 40u);           // DefinitionLength
    EXPECT_EQ(u32(b, object + 8), 64u);                 // HeaderLength
    EXPECT_EQ(u32(b, object + 12), 238u);               // ObjectNameTitleIndex
    EXPECT_EQ(u32(b, object + 32), 1u);                 // NumCounters
    EXPECT_EQ(u32(b, object + 40), 3u);                 // NumInstances: the machine and two processors

    // PERF_COUNTER_DEFINITION
    const std::size_t def = object + 64;
    EXPECT_EQ(u32(b, def + 0), 40u);           // ByteLength
    EXPECT_EQ(u32(b, def + 4), 6u);            // CounterNameTitleIndex
    EXPECT_EQ(u32(b, def + 28), 0x21510500u);  // CounterType: 100 ns timer, inverted
    EXPECT_EQ(u32(b, def + 32), 8u);           // CounterSize
    EXPECT_EQ(u32(b, def + 36), 8u);           // CounterOffset

    // PERF_INSTANCE_DEFINITION and PERF_COUNTER_BLOCK
    const std::size_t first = object + 104;
    EXPECT_EQ(u32(b, first + 0) % 8, 0u);      // ByteLength, 8-aligned, the name included
    EXPECT_EQ(u32(b, first + 16), 24u);        // NameOffset
    EXPECT_EQ(u32(b, first + 20), 14u);        // NameLength: "_Total" and its terminator
    EXPECT_EQ(u32(b, first + u32(b, first)), 16u);  // counter block: ByteLength, padding, value

    const auto found = instances(b);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "_Total");
    EXPECT_EQ(found[1].name, "0");
    EXPECT_EQ(found[2].name, "1");
    // Idle is idle + iowait; the machine's share is the aggregate over the number of processors.
    EXPECT_EQ(found[0].idle, hundredNs(8200) / 2);
    EXPECT_EQ(found[1].idle, hundredNs(4200));
    EXPECT_EQ(found[2].idle, hundredNs(4000));
}

// With every processor idle for a whole second, the machine's instance advances one second, not
// one per processor: its load is 0, not negative.
TEST_F(PerformanceDataTest, WholeMachineIdleAdvancesAtWallClockRate)
{
    const long hz = sysconf(_SC_CLK_TCK);
    auto stat = [&](long idle0, long idle1) {
        return "cpu  0 0 0 " + std::to_string(idle0 + idle1) + " 0 0 0 0 0 0\ncpu0 0 0 0 " +
               std::to_string(idle0) + " 0 0 0 0 0 0\ncpu1 0 0 0 " + std::to_string(idle1) +
               " 0 0 0 0 0 0\nintr 0\n";
    };
    writeStat(stat(1000, 1000));
    HostPerformanceData data(dir);
    const auto before = instances(query(data));
    writeStat(stat(1000 + hz, 1000 + hz));  // one second later, both idle throughout
    const auto after = instances(query(data));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].idle - before[0].idle, 10000000);
    EXPECT_EQ(after[1].idle - before[1].idle, 10000000);

    writeStat(stat(1000 + hz, 1000 + 2 * hz));  // then one processor busy, the other idle
    const auto half = instances(query(data));
    EXPECT_EQ(half[0].idle - after[0].idle, 5000000);  // the machine was half idle
}

TEST_F(PerformanceDataTest, SmallBufferGetsMoreDataWithTheSize)
{
    writeStat(kTwoProcessors);
    HostPerformanceData data(dir);
    DWORD needed = 0;
    ASSERT_EQ(data.queryValue("", "238", nullptr, nullptr, &needed), ERROR_SUCCESS);

    std::vector<BYTE> buffer(needed - 1, 0xbd);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD type = 0xdeadbeef;
    EXPECT_EQ(data.queryValue("", "238", &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xbd), static_cast<long>(buffer.size()));

    buffer.assign(needed + 100, 0xbd);
    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(data.queryValue("", "238", nullptr, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(buffer[needed], 0xbd);  // nothing written past the block
}

TEST_F(PerformanceDataTest, ManyProcessorsOutgrowTheFirstRead)
{
    // 600 processor lines are far more than the first read's 16 KiB.
    std::string text = "cpu  0 0 0 600000 0 0 0 0 0 0\n";
    for (int i = 0; i < 600; ++i)
        text += "cpu" + std::to_string(i) + " 1 2 3 " + std::to_string(1000 + i) + " 7 0 0 0 0 0\n";
    text += "intr 0\n";
    writeStat(text);
    HostPerformanceData data(dir);
    const auto found = instances(query(data));
    ASSERT_EQ(found.size(), 601u);
    EXPECT_EQ(found[600].name, "599");
    EXPECT_EQ(found[600].idle, hundredNs(1000 + 599 + 7));
}

TEST_F(PerformanceDataTest, ValueNamesAndKeys)
{
    writeStat(kTwoProcessors);
    HostPerformanceData data(dir);
    EXPECT_EQ(u32(query(data, "Global"), 28), 1u);
    EXPECT_EQ(u32(query(data, "2 238 4"), 28), 1u);
    const auto other = query(data, "230");
    EXPECT_EQ(u32(other, 28), 0u);  // an object the machine does not have: the header alone
    EXPECT_EQ(u32(other, 20), other.size());

    EXPECT_EQ(data.openKey(""), ERROR_SUCCESS);
    EXPECT_EQ(data.openKey("238"), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(data.queryValue("Sub", "238", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(PerformanceDataTest, UnreadableStatFails)
{
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file at all
    };
    const Case table[] = {
        {"missing file", nullptr},
        {"empty", ""},
        {"no aggregate line", "cpu0 1 2 3 4 5\nintr 0\n"},
        {"too few fields", "cpu  1 2 3\nintr 0\n"},
        {"not numbers", "cpu  a b c d e\n"},
        {"processor line first", "cpu0 1 2 3 4 5\ncpu  1 2 3 4 5\n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "stat");
        if (c.text)
            writeStat(c.text);
        HostPerformanceData data(dir);
        DWORD size = 0;
        EXPECT_EQ(data.queryValue("", "238", nullptr, nullptr, &size), ERROR_CANTREAD);
    }
}

// A stat written anew and renamed over the old one is read from the next block on; a folder without
// a readable stat is reported once, not for every block.
TEST_F(PerformanceDataTest, AFileRenamedOverTheOldOneIsReadAndAMissingOneReportedOnce)
{
    writeStat(kTwoProcessors);
    HostPerformanceData data(dir);
    ASSERT_EQ(instances(query(data)).at(1).idle, hundredNs(4200));
    {
        std::ofstream(dir / "stat.new") << "cpu  100 0 50 9000 200 0 0 0 0 0\ncpu0 50 0 25 5100 100 0 0 0 0 0\n"
                                           "cpu1 50 0 25 3900 100 0 0 0 0 0\nintr 0\n";
    }
    std::filesystem::rename(dir / "stat.new", dir / "stat");
    EXPECT_EQ(instances(query(data)).at(1).idle, hundredNs(5200));

    HostPerformanceData missing(dir / "nowhere");
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 3; ++tick) {
        DWORD size = 0;
        EXPECT_EQ(missing.queryValue("", "238", nullptr, nullptr, &size), ERROR_CANTREAD);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find((dir / "nowhere" / "stat").string() + " (PELMORA_PROC): No such file or directory"),
              std::string::npos)
        << err;
}

TEST_F(PerformanceDataTest, OldKernelWithoutIowaitAndAMachineWithoutProcessorLines)
{
    writeStat("cpu  1 2 3 500\n");
    HostPerformanceData data(dir);
    const auto found = instances(query(data));
    ASSERT_EQ(found.size(), 1u);  // the machine alone, counted as one processor
    EXPECT_EQ(found[0].idle, hundredNs(500));
}

TEST_F(PerformanceDataTest, ReadsTheRealStat)
{
    HostPerformanceData data("/proc");
    const auto found = instances(query(data));
    ASSERT_GE(found.size(), 2u);  // the machine, then at least one processor
    EXPECT_EQ(found[0].name, "_Total");
    EXPECT_EQ(found[1].name, "0");
}

}  // namespace
