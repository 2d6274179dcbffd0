#include "tray/Monitor.h"

#include <gtest/gtest.h>

#include <vector>

using tray::DecideRecovery;
using tray::MonitorState;

namespace {

// One tick of recorded samples: the tick count, free megabytes and processor load it saw.
struct Sample {
    DWORD now;
    WORD freeRam;
    double load;
};

struct Recoveries {
    std::vector<std::int32_t> amounts;  // the recoveries asked for, in order
    std::vector<DWORD> at;              // and the ticks they came on
};

// Settings of a 64 MB machine with the defaults: target 16, minimum 4, 2 MB every 3 minutes, 90 %.
MonitorState defaults()
{
    MonitorState s;
    s.TotalRamMB = 64;
    s.TargetFreeRAM = 16;
    s.MinimumFreeRAM = 4;
    s.PeriodicAmount = 2;
    s.PeriodMinutes = 3;
    s.PeriodMs = 180000;
    s.CpuThreshold = 90;
    s.RecoveryState = 1;
    return s;
}

Recoveries drive(MonitorState& s, const std::vector<Sample>& samples)
{
    Recoveries run;
    for (const Sample& t : samples) {
        s.FreeRAM = t.freeRam;
        if (s.CpuCheckOff == 0)
            s.CpuLoad = t.load;
        DecideRecovery(s, t.now, [&](std::int32_t amount) {
            run.amounts.push_back(amount);
            run.at.push_back(t.now);
            s.PeriodStart = 0;  // as every recovery does
        });
    }
    return run;
}

// Ticks a second apart from `start`, all with the same free memory and load.
std::vector<Sample> steady(DWORD start, int count, WORD freeRam, double load)
{
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i)
        out.push_back({start + 1000u * i, freeRam, load});
    return out;
}

}  // namespace

TEST(Monitor, LowMemoryWithAQuietProcessorWaitsForTheHold)
{
    MonitorState s = defaults();
    const Recoveries run = drive(s, steady(10000, 4, 3, 10));
    // First quiet tick at 10000 starts the hold; the recovery comes on the first tick 3000 ms later.
    ASSERT_EQ(run.amounts, std::vector<std::int32_t>{16});
    EXPECT_EQ(run.at, std::vector<DWORD>{13000});
    EXPECT_EQ(s.QuietSince, 0u);
}

TEST(Monitor, BusyTicksNeitherResetNorExtendTheHold)
{
    MonitorState s = defaults();
    const Recoveries run = drive(s, {{10000, 3, 10}, {11000, 3, 95}, {12000, 3, 95}, {13000, 3, 95}, {14000, 3, 20}});
    EXPECT_EQ(run.amounts, std::vector<std::int32_t>{16});
    EXPECT_EQ(run.at, std::vector<DWORD>{14000});
}

TEST(Monitor, CheckOffRecoversAtOnceWithoutAHold)
{
    struct Case {
        WORD freeRam;
        WORD minimum, target;
        std::int32_t amount;
    } cases[] = {
        {5, 16, 24, 24},   // above a quarter of the minimum: the target
        {4, 16, 24, 4},    // at a quarter: half the difference
        {3, 16, 24, 4},
        {1, 16, 12, -2},   // target below minimum: a negative amount, which commits nothing
    };
    for (const Case& c : cases) {
        MonitorState s = defaults();
        s.CpuCheckOff = 1;
        s.MinimumFreeRAM = c.minimum;
        s.TargetFreeRAM = c.target;
        s.QuietSince = 5000;
        const Recoveries run = drive(s, {{20000, c.freeRam, 99}});
        EXPECT_EQ(run.amounts, std::vector<std::int32_t>{c.amount}) << c.freeRam;
        EXPECT_EQ(s.QuietSince, 0u);
    }
}

TEST(Monitor, NoRecoveryAtTheEdges)
{
    struct Case {
        const char* what;
        WORD freeRam, minimum, target;
        WORD recoveryState;
        WORD checkOff;
    } cases[] = {
        {"free equals minimum", 4, 4, 16, 1, 0},
        {"target at or below free", 3, 4, 3, 1, 0},
        {"recovery disabled", 1, 4, 16, 0, 0},
        {"stray enabled state", 1, 4, 16, 2, 0},
        {"stray check-off value", 1, 4, 16, 1, 2},
    };
    for (const Case& c : cases) {
        MonitorState s = defaults();
        s.MinimumFreeRAM = c.minimum;
        s.TargetFreeRAM = c.target;
        s.RecoveryState = c.recoveryState;
        s.CpuCheckOff = c.checkOff;
        s.PeriodMs = 1e12;  // keep the periodic branch out of it
        const Recoveries run = drive(s, steady(10000, 10, c.freeRam, 0));
        EXPECT_TRUE(run.amounts.empty()) << c.what;
    }
}

TEST(Monitor, PeriodRunsEvenWhenFreeEqualsMinimum)
{
    MonitorState s = defaults();
    drive(s, {{10000, 4, 0}});
    EXPECT_EQ(s.PeriodStart, 10000u);
}

TEST(Monitor, PeriodicRecoveryComesOncePerPeriodOnAQuietMachine)
{
    MonitorState s = defaults();
    s.PeriodMs = 10000;
    std::vector<Sample> ticks = steady(1000, 40, 30, 5);
    const Recoveries run = drive(s, ticks);
    // Period from 1000; elapsed at 11000, the hold completes at 14000; next period from 15000.
    ASSERT_GE(run.at.size(), 2u);
    EXPECT_EQ(run.at[0], 14000u);
    EXPECT_EQ(run.at[1], 28000u);
    EXPECT_EQ(run.amounts[0], 32);  // 2 MB plus the 30 free
}

TEST(Monitor, PeriodicAmountsAndGates)
{
    struct Case {
        const char* what;
        double amount;
        double periodMs;
        WORD recoveryState;
        std::int32_t expected;  // -1: none
    } cases[] = {
        {"half a megabyte passes the test for more than 0", 0.5, 0, 1, 30},
        {"period 0 is elapsed on every tick", 2, 0, 1, 32},
        {"amount 0 turns the periodic free-up off", 0, 0, 1, -1},
        {"disabled recovery runs no period", 2, 0, 0, -1},
    };
    for (const Case& c : cases) {
        MonitorState s = defaults();
        s.PeriodicAmount = c.amount;
        s.PeriodMs = c.periodMs;
        s.RecoveryState = c.recoveryState;
        const Recoveries run = drive(s, steady(1000, 5, 30, 5));
        if (c.expected < 0)
            EXPECT_TRUE(run.amounts.empty()) << c.what;
        else
            EXPECT_EQ(run.amounts.front(), c.expected) << c.what;
    }
}

TEST(Monitor, BusyProcessorInThePeriodicBranchClearsTheHold)
{
    MonitorState s = defaults();
    s.PeriodMs = 0;
    const Recoveries run = drive(s, {{1000, 30, 5}, {2000, 30, 95}, {3000, 30, 5}, {4000, 30, 5}, {5000, 30, 5},
                              {6000, 30, 5}});
    // The hold started at 1000 was cleared at 2000; it starts again at 3000 and completes at 6000.
    EXPECT_EQ(run.at, std::vector<DWORD>{6000});
}

TEST(Monitor, StrayCheckOffComparesAgainstTheLastLoad)
{
    MonitorState s = defaults();
    s.CpuCheckOff = 2;  // no sample is taken, and the check does not count as off
    s.CpuLoad = 0;      // the load of the last sample, 0 if none was ever taken
    s.PeriodMs = 0;
    const Recoveries run = drive(s, steady(1000, 5, 30, 99));
    EXPECT_EQ(run.amounts, std::vector<std::int32_t>{32});
}

TEST(Monitor, HoldSurvivesTheTickCounterWrapping)
{
    MonitorState s = defaults();
    const Recoveries run = drive(s, {{0xFFFFF800u, 3, 10}, {0xFFFFFC00u, 3, 10}, {0x00000400u, 3, 10},
                              {0x00000800u, 3, 10}});
    // 0xFFFFF800 + 3000 ms lands past the wrap, at 0x000003B8.
    EXPECT_EQ(run.at, std::vector<DWORD>{0x00000400u});
}

TEST(Monitor, HoldStartedInOneBranchCanBeCompletedByTheOther)
{
    MonitorState s = defaults();
    s.PeriodMs = 0;
    // Periodic branch starts the hold at 1000; memory then runs low and the low branch completes it.
    const Recoveries run = drive(s, {{1000, 30, 5}, {2000, 3, 5}, {3000, 3, 5}, {4000, 3, 5}});
    EXPECT_EQ(run.amounts, std::vector<std::int32_t>{16});
    EXPECT_EQ(run.at, std::vector<DWORD>{4000});
}

TEST(Monitor, AmountsBeyondThirtyTwoBitsSaturate)
{
    EXPECT_EQ(tray::AmountPlusFree(2.7, 20), 22);
    EXPECT_EQ(tray::AmountPlusFree(-0.5, 20), 20);
    EXPECT_EQ(tray::AmountPlusFree(1e12, 20), INT32_MAX);
    EXPECT_EQ(tray::AmountPlusFree(-1e12, 20), INT32_MIN);
}
