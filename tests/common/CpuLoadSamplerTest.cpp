// The processor-load sampler on both families: Windows 98 statistics through a fake HKEY_DYN_DATA,
// NT performance blocks crafted byte by byte through a fake HKEY_PERFORMANCE_DATA.
#include "common/CpuLoadSampler.h"

#include "machine/FakeDynData.h"
#include "machine/FakePerformanceData.h"
#include "machine/TestMachine.h"
#include "host/PerformanceData.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

using testing_machine::FakeDynData;
using testing_machine::FakePerformanceData;
using testing_machine::PerfBlockSpec;
using testing_machine::PerfObjectSpec;
using testing_machine::perfTimeAfter;

namespace {

constexpr std::int64_t kSecond = 10000000;  // 100 ns units

// The message a call raises, or "" when it raises nothing.
std::string raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const vcl::Exception& e) {
        return e.what();
    }
    return "";
}

const char kNoObject[] = "Unable to locate the \"Processor\" performance object";
const char kNoCounter[] = "Unable to locate the \"% of CPU usage\" performance counter";
const char kOutOfBounds[] = "CPU index out of bounds";

class CpuLoadSamplerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tm.machine().performanceData = &perf;
        tm.machine().dynData = &dyn;
    }
    void TearDown() override { CpuLoadSamplerEnd(); }

    void startNt()
    {
        tm.version.platformId = VER_PLATFORM_WIN32_NT;
        CpuLoadSamplerStart();
    }
    void start98()
    {
        tm.version.setWindows98();
        CpuLoadSamplerStart();
    }
    // One Processor object with these idle times, stamped `ms` after the base time.
    void serve(std::uint32_t ms, std::vector<std::int64_t> idle)
    {
        PerfBlockSpec block;
        block.time = perfTimeAfter(ms);
        block.objects.push_back(PerfObjectSpec{238, {6}, std::move(idle), {}});
        perf.serve(block);
    }
    std::vector<DWORD> offeredSizes() const
    {
        std::vector<DWORD> sizes;
        for (const auto& q : perf.queries)
            sizes.push_back(q.offered);
        return sizes;
    }

    testing_machine::TestMachine tm;
    FakePerformanceData perf;
    FakeDynData dyn;
};

// ---- Module start ----------------------------------------------------------------------------------

TEST_F(CpuLoadSamplerTest, StartWithoutAVersionRaises)
{
    tm.machine().version = nullptr;
    EXPECT_EQ(raised([] { CpuLoadSamplerStart(); }), "Can't get the Windows version");
    // Nothing was started, so a sample tries the start again and fails the same way.
    EXPECT_EQ(raised([] { TakeCpuSample(); }), "Can't get the Windows version");
    EXPECT_TRUE(perf.queries.empty());
}

TEST_F(CpuLoadSamplerTest, PlatformIdChoosesTheFamily)
{
    // Every platform id other than 2 takes the 9x path, Win32s included.
    for (DWORD id : {VER_PLATFORM_WIN32s, VER_PLATFORM_WIN32_WINDOWS, VER_PLATFORM_WIN32_NT}) {
        SCOPED_TRACE(id);
        tm.version.platformId = id;
        dyn.usage = 37;
        serve(0, {0});
        CpuLoadSamplerStart();
        perf.queries.clear();
        const int startReads = dyn.reads(FakeDynData::StartStat);
        TakeCpuSample();
        EXPECT_EQ(perf.queries.size(), id == VER_PLATFORM_WIN32_NT ? 1u : 0u);
        EXPECT_EQ(dyn.reads(FakeDynData::StartStat) - startReads, id == VER_PLATFORM_WIN32_NT ? 0 : 1);
        CpuLoadSamplerEnd();
    }
}

// ---- Windows 98 -----------------------------------------------------------------------------------

TEST_F(CpuLoadSamplerTest, Win98LoadIsTheReadingInPercent)
{
    start98();
    const std::pair<DWORD, double> table[] = {{0, 0.0}, {37, 0.37}, {100, 1.0}, {250, 2.5}};
    for (const auto& [usage, load] : table) {
        dyn.usage = usage;
        TakeCpuSample();
        EXPECT_DOUBLE_EQ(ProcessorLoad(0), load) << usage;
    }
    // The data key was opened once and read on every sample; the start ran once.
    EXPECT_EQ(dyn.opens(FakeDynData::StatData), 1);
    EXPECT_EQ(dyn.reads(FakeDynData::StatData), 4);
    EXPECT_EQ(dyn.reads(FakeDynData::StartStat), 1);
}

TEST_F(CpuLoadSamplerTest, Win98LoadBeforeAnySampleStartsTheStatistic)
{
    start98();
    dyn.usage = 42;
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.42);
    EXPECT_TRUE(dyn.running);
    EXPECT_EQ(dyn.reads(FakeDynData::StartStat), 1);
    EXPECT_EQ(dyn.reads(FakeDynData::StatData), 1);
    // A second call does not sample again: it reports the last reading.
    dyn.usage = 90;
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.42);
}

TEST_F(CpuLoadSamplerTest, Win98OnlyProcessorZeroExists)
{
    start98();
    for (int index : {1, -1, 2})
        EXPECT_EQ(raised([&] { ProcessorLoad(index); }), kOutOfBounds) << index;
    EXPECT_EQ(dyn.opens(FakeDynData::StartStat), 0);  // the index is checked before anything is started
}

TEST_F(CpuLoadSamplerTest, Win98FailedStartIsRetriedOnTheNextSample)
{
    start98();
    dyn.usage = 55;
    dyn.refuseOpen(FakeDynData::StartStat);
    EXPECT_EQ(raised([] { TakeCpuSample(); }), "Unable to start performance monitoring");
    EXPECT_FALSE(dyn.running);

    dyn.allowOpen(FakeDynData::StartStat);
    TakeCpuSample();
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.55);
}

TEST_F(CpuLoadSamplerTest, Win98UnopenableDataKeyRepeatsTheWholeStart)
{
    start98();
    dyn.refuseOpen(FakeDynData::StatData);
    EXPECT_EQ(raised([] { TakeCpuSample(); }), "Unable to read performance data");
    EXPECT_TRUE(dyn.running);  // the statistic was started all the same
    EXPECT_EQ(raised([] { TakeCpuSample(); }), "Unable to read performance data");
    EXPECT_EQ(dyn.reads(FakeDynData::StartStat), 2);

    // At exit nothing is stopped: the sampler never counted the statistic as started.
    CpuLoadSamplerEnd();
    EXPECT_EQ(dyn.opens(FakeDynData::StopStat), 0);
}

TEST_F(CpuLoadSamplerTest, Win98FailedReadKeepsTheLastReading)
{
    start98();
    dyn.usage = 40;
    TakeCpuSample();
    dyn.usage = 80;
    dyn.failDataReads = true;
    TakeCpuSample();  // the failure is not reported
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.40);
}

TEST_F(CpuLoadSamplerTest, Win98StatisticIsStoppedOnceAtExit)
{
    start98();
    TakeCpuSample();
    StopCpuStatistics();
    EXPECT_FALSE(dyn.running);
    EXPECT_EQ(dyn.reads(FakeDynData::StopStat), 1);
    CpuLoadSamplerEnd();  // already stopped: nothing more
    EXPECT_EQ(dyn.opens(FakeDynData::StopStat), 1);
}

TEST_F(CpuLoadSamplerTest, Win98StopWithoutASampleTouchesNothing)
{
    start98();
    CpuLoadSamplerEnd();
    EXPECT_EQ(dyn.opens(FakeDynData::StopStat), 0);
}

TEST_F(CpuLoadSamplerTest, Win98UnopenableStopKeyIsSilent)
{
    start98();
    TakeCpuSample();
    dyn.refuseOpen(FakeDynData::StopStat);
    EXPECT_NO_THROW(CpuLoadSamplerEnd());
    EXPECT_TRUE(dyn.running);
    EXPECT_EQ(dyn.reads(FakeDynData::StopStat), 0);
}

// ---- NT family: loads ------------------------------------------------------------------------------

TEST_F(CpuLoadSamplerTest, NtLoadIsOneLessIdleOverElapsed)
{
    startNt();
    struct Case {
        std::int64_t idle0, idle1;  // processor idle times over the second between samples
        double load0, load1;
    };
    const Case table[] = {
        {kSecond / 4, kSecond, 0.75, 0.0},
        {0, kSecond / 2, 1.0, 0.5},
        {3 * kSecond / 2, -kSecond, -0.5, 2.0},  // not clamped: the figures are passed on as they come
    };
    std::int64_t idle0 = 5 * kSecond, idle1 = 7 * kSecond;
    std::uint32_t ms = 0;
    serve(ms, {idle0, idle1});
    TakeCpuSample();
    for (const Case& c : table) {
        idle0 += c.idle0;
        idle1 += c.idle1;
        ms += 1000;
        serve(ms, {idle0, idle1});
        TakeCpuSample();
        EXPECT_DOUBLE_EQ(ProcessorLoad(0), c.load0);
        EXPECT_DOUBLE_EQ(ProcessorLoad(1), c.load1);
    }
}

TEST_F(CpuLoadSamplerTest, NtTimeBaseIsTheBlockStampToTheMillisecond)
{
    startNt();
    serve(999, {0});
    TakeCpuSample();
    serve(1249, {kSecond / 8});  // 250 ms later, half of it idle
    TakeCpuSample();
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.5);
}

TEST_F(CpuLoadSamplerTest, NtEqualStampsGiveExactlyZero)
{
    startNt();
    serve(0, {0});
    TakeCpuSample();
    serve(0, {kSecond / 3});  // different counters, same stamp
    TakeCpuSample();
    EXPECT_EQ(ProcessorLoad(0), 0.0);
}

TEST_F(CpuLoadSamplerTest, NtLoadBeforeAnySampleTakesOne)
{
    startNt();
    serve(0, {kSecond});
    // The figure after a single sample covers the time since 1601 and means nothing; it is returned
    // without raising.
    EXPECT_NO_THROW(ProcessorLoad(0));
    EXPECT_EQ(perf.queries.size(), 1u);
    ProcessorLoad(0);
    EXPECT_EQ(perf.queries.size(), 1u);  // the count is known now: no further sample
}

TEST_F(CpuLoadSamplerTest, NtFailedReadParsesTheBlockBefore)
{
    startNt();
    serve(0, {0});
    TakeCpuSample();
    serve(1000, {kSecond / 2});
    perf.failNext(ERROR_CANTREAD);
    TakeCpuSample();  // the result is not consulted: the old block is parsed again, same stamp
    EXPECT_EQ(ProcessorLoad(0), 0.0);
    TakeCpuSample();  // the new block now
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.5);
}

// ---- NT family: the buffer -------------------------------------------------------------------------

TEST_F(CpuLoadSamplerTest, NtBufferGrowsBy4096UntilTheBlockFitsAndStays)
{
    startNt();
    PerfBlockSpec block;
    block.objects.push_back(PerfObjectSpec{238, {6}, {kSecond}, {}});
    block.trailingBytes = 15000 - static_cast<DWORD>(testing_machine::buildPerfBlock(block).size());
    perf.serve(block);
    ASSERT_EQ(perf.block.size(), 15000u);

    TakeCpuSample();
    TakeCpuSample();
    EXPECT_EQ(offeredSizes(), (std::vector<DWORD>{8192, 12288, 16384, 16384}));
    EXPECT_NO_THROW(ProcessorLoad(0));
}

TEST_F(CpuLoadSamplerTest, NtMoreDataTwiceEndsWith16384)
{
    startNt();
    serve(0, {kSecond});
    perf.failNext(ERROR_MORE_DATA, 2);
    TakeCpuSample();
    serve(1000, {kSecond});
    TakeCpuSample();
    EXPECT_EQ(offeredSizes(), (std::vector<DWORD>{8192, 12288, 16384, 16384}));
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 1.0);
}

// ---- NT family: objects, counters and instances ------------------------------------------------------

TEST_F(CpuLoadSamplerTest, NtObjectAndCounterAreFoundAmongOthers)
{
    startNt();
    for (std::uint32_t ms : {0u, 1000u}) {
        PerfBlockSpec block;
        block.time = perfTimeAfter(ms);
        block.objects.push_back(PerfObjectSpec{230, {6}, {0, 0}, {}});  // "Process": its counter 6 is not ours
        block.objects.push_back(PerfObjectSpec{4, {}, {}, -1});
        block.objects.push_back(PerfObjectSpec{238, {142, 144, 6, 6}, {ms ? kSecond / 4 : 0}, {}});
        perf.serve(block);
        TakeCpuSample();
    }
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.75);
}

TEST_F(CpuLoadSamplerTest, NtMissingObjectOrCounterRaises)
{
    struct Case {
        const char* what;
        PerfBlockSpec block;
        const char* message;
    };
    auto block = [](std::vector<PerfObjectSpec> objects, std::optional<DWORD> claimed = {}) {
        PerfBlockSpec block;
        block.objects = std::move(objects);
        block.claimedObjects = claimed;
        return block;
    };
    const Case table[] = {
        {"no objects", block({}), kNoObject},
        {"other objects only", block({{230, {6}, {1}, {}}, {2, {6}, {1}, {}}}), kNoObject},
        {"processor beyond NumObjectTypes", block({{230, {6}, {1}, {}}, {238, {6}, {1}, {}}}, 1), kNoObject},
        {"no counters", block({{238, {}, {1}, {}}}), kNoCounter},
        {"other counters only", block({{238, {142, 144}, {1}, {}}}), kNoCounter},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        startNt();
        perf.serve(c.block);
        EXPECT_EQ(raised([] { TakeCpuSample(); }), c.message);
    }
}

TEST_F(CpuLoadSamplerTest, NtMissingCounterLeavesCountersAndTimesButSettlesTheCount)
{
    startNt();
    serve(0, {0, 0});
    TakeCpuSample();
    serve(1000, {kSecond / 2, kSecond / 2});
    TakeCpuSample();
    PerfBlockSpec block;
    block.time = perfTimeAfter(5000);
    block.objects.push_back(PerfObjectSpec{238, {142}, {0, 0, 0}, {}});
    perf.serve(block);
    EXPECT_EQ(raised([] { TakeCpuSample(); }), kNoCounter);
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.5);  // the last two good samples still stand
    EXPECT_EQ(raised([] { ProcessorLoad(2); }), kOutOfBounds);
}

TEST_F(CpuLoadSamplerTest, NtProcessorWithoutInstancesIsOutOfBounds)
{
    for (LONG claimed : {0, -1}) {
        SCOPED_TRACE(claimed);
        startNt();
        PerfBlockSpec block;
        block.objects.push_back(PerfObjectSpec{238, {6}, {}, claimed});
        perf.serve(block);
        TakeCpuSample();
        EXPECT_EQ(raised([] { ProcessorLoad(0); }), kOutOfBounds);
    }
}

TEST_F(CpuLoadSamplerTest, NtIndexOutsideTheFirstCountRaises)
{
    startNt();
    serve(0, {0, 0});
    TakeCpuSample();
    serve(1000, {0, 0, 0, 0});  // more processors later: the count stays at 2
    TakeCpuSample();
    EXPECT_NO_THROW(ProcessorLoad(1));
    for (int index : {-1, 2, 3})
        EXPECT_EQ(raised([&] { ProcessorLoad(index); }), kOutOfBounds) << index;
}

TEST_F(CpuLoadSamplerTest, NtFewerInstancesThanTheCountAreNotReadPast)
{
    startNt();
    serve(0, {0, 0, 0});
    TakeCpuSample();
    // The block now carries one processor, and what lies after it is another object and more bytes,
    // which a walk of three instances would read as the missing processors' counters.
    PerfBlockSpec block;
    block.time = perfTimeAfter(1000);
    block.objects.push_back(PerfObjectSpec{238, {6}, {kSecond / 4}, {}});
    block.objects.push_back(PerfObjectSpec{230, {6}, {1, 2, 3}, {}});
    block.trailingBytes = 4096;
    perf.serve(block);
    TakeCpuSample();
    EXPECT_DOUBLE_EQ(ProcessorLoad(0), 0.75);
    EXPECT_EQ(raised([] { ProcessorLoad(1); }), kOutOfBounds);
    EXPECT_EQ(raised([] { ProcessorLoad(2); }), kOutOfBounds);

    // Back with all three: processors 1 and 2 need two blocks in a row that carry them.
    serve(2000, {kSecond / 2, kSecond / 2, kSecond / 2});
    TakeCpuSample();
    EXPECT_EQ(raised([] { ProcessorLoad(1); }), kOutOfBounds);
    serve(3000, {kSecond, kSecond, kSecond});
    TakeCpuSample();
    EXPECT_DOUBLE_EQ(ProcessorLoad(1), 0.5);
}

// Offsets in a damaged block that point outside it, or that would walk in place for ever: the walk
// stops, nothing is read outside the block, and the caller sees one of the sampler's own messages.
TEST_F(CpuLoadSamplerTest, NtDamagedBlocksAreWalkedSafely)
{
    auto put32 = [](std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    // Offsets in the blocks that serve() builds: one object, one counter, two instances.
    constexpr std::size_t object = 88, definition = object + 64, instance0 = definition + 40,
                          instance1 = instance0 + 32 + 16;
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
        const char* sampleMessage;
        const char* load0Message;  // of ProcessorLoad(0) after two such samples ("" = a figure)
        const char* load1Message;
    };
    const Case table[] = {
        {"HeaderLength past the end", [&](auto& b) { put32(b, 24, 0xFFFFFF00u); }, kNoObject, kNoObject,
         kNoObject},
        {"objects of length 0, NumObjectTypes huge",
         [&](auto& b) {
             put32(b, 28, 0xFFFFFFFFu);
             put32(b, object, 0);
             put32(b, object + 12, 230);
         },
         kNoObject, kNoObject, kNoObject},
        {"object HeaderLength past the end", [&](auto& b) { put32(b, object + 8, 0xFFFFFFF0u); }, kNoCounter, "",
         ""},
        {"definitions of length 0, NumCounters huge",
         [&](auto& b) {
             put32(b, object + 32, 0xFFFFFFFFu);
             put32(b, definition, 0);
             put32(b, definition + 4, 142);
         },
         kNoCounter, "", ""},
        {"CounterOffset past the end", [&](auto& b) { put32(b, definition + 36, 0xFFFFFFF0u); }, "",
         kOutOfBounds, kOutOfBounds},
        {"DefinitionLength past the end", [&](auto& b) { put32(b, object + 4, 0xFFFFFFF0u); }, "", kOutOfBounds,
         kOutOfBounds},
        {"second instance's ByteLength past the end", [&](auto& b) { put32(b, instance1, 0xFFFFFFF0u); }, "", "",
         kOutOfBounds},
        {"counter block ByteLength past the end", [&](auto& b) { put32(b, instance0 + 32, 0xFFFFFFF0u); }, "",
         "", kOutOfBounds},
        {"NumInstances huge", [&](auto& b) { put32(b, object + 40, 0x7FFFFFFFu); }, "", "", ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        startNt();
        for (std::uint32_t ms : {0u, 1000u}) {
            serve(ms, {0, ms * 5000ll});
            c.damage(perf.block);
            EXPECT_EQ(raised([] { TakeCpuSample(); }), c.sampleMessage);
        }
        EXPECT_EQ(raised([] { ProcessorLoad(0); }), c.load0Message);
        EXPECT_EQ(raised([] { ProcessorLoad(1); }), c.load1Message);
    }
}

TEST_F(CpuLoadSamplerTest, NtStopTouchesNoStatistic)
{
    startNt();
    serve(0, {0});
    TakeCpuSample();
    CpuLoadSamplerEnd();
    EXPECT_EQ(dyn.opens(FakeDynData::StopStat), 0);
    EXPECT_EQ(dyn.opens(FakeDynData::StartStat), 0);
}

// ---- The host's block ------------------------------------------------------------------------------

// The block the host builds from a stat file is one the sampler reads: object, counter, and one
// instance for the machine and one per processor.
TEST_F(CpuLoadSamplerTest, ReadsTheHostBlock)
{
    const auto dir = tm.prefix().root() / "proc";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "stat") << "cpu  10 0 10 400 0 0 0 0 0 0\n"
                                   "cpu0 5 0 5 200 0 0 0 0 0 0\n"
                                   "cpu1 5 0 5 200 0 0 0 0 0 0\n"
                                   "intr 0\n";
    platform::host::HostPerformanceData host(dir);
    tm.machine().performanceData = &host;
    startNt();
    TakeCpuSample();
    TakeCpuSample();
    for (int index : {0, 1, 2})
        EXPECT_NO_THROW(ProcessorLoad(index)) << index;
    EXPECT_EQ(raised([] { ProcessorLoad(3); }), kOutOfBounds);
}

}  // namespace
