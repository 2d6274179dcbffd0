// The host's millisecond tick.
#include "host/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <time.h>

namespace {

TEST(HostClock, CountsTheMonotonicClockInMilliseconds)
{
    timespec before{}, after{};
    ::clock_gettime(CLOCK_MONOTONIC, &before);
    const DWORD tick = platform::host::HostClock().tickCount();
    ::clock_gettime(CLOCK_MONOTONIC, &after);
    auto ms = [](const timespec& t) {
        return static_cast<DWORD>(static_cast<std::uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
    };
    // Between the two readings taken around it (unsigned differences, so a wrap would not matter).
    EXPECT_LE(static_cast<DWORD>(tick - ms(before)), static_cast<DWORD>(ms(after) - ms(before)));
}

}  // namespace
