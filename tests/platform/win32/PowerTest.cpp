/*
 * Checks the Windows calls for process tokens, privileges, shutdown and suspend as a thin layer
 * over the machine's power service. Each test decides what that service is: none at all, or a
 * double that logs what reaches it. The service pointer is shared by the whole process, so the
 * fixture saves it before each test and puts it back afterwards. The record layouts are checked on
 * their own, since they need no service.
 */
#include "win32/Power.h"

#include "Machine.h"
#include "FakePower.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using testing_machine::FakePower;

namespace {

// The restore matters because a test may leave the pointer aimed at a double on its own stack,
// which is gone once the body returns.
class Win32PowerTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = platform::machine().power; }
    void TearDown() override { platform::machine().power = m_saved; }

private:
    platform::Power* m_saved = nullptr;
};

}  // namespace

TEST(Win32PowerRecords, HaveTheSystemsLayout)
{
    // A count of 4 bytes and one entry of 12: an 8-byte LUID and 4 bytes of attributes. No padding
    // may come between them.
    EXPECT_EQ(sizeof(TOKEN_PRIVILEGES), 16u);
    EXPECT_EQ(offsetof(TOKEN_PRIVILEGES, Privileges), 4u);
    EXPECT_EQ(offsetof(LUID_AND_ATTRIBUTES, Attributes), 8u);
    EXPECT_EQ(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, 40u);
}

// Where the machine has no power service, as on a system without these calls, each fails and writes
// nothing; the pseudo handle of the process is there all the same.
TEST_F(Win32PowerTest, WithoutAPowerServiceEveryCallFailsAndTouchesNothing)
{
    platform::machine().power = nullptr;
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)));

    // Output variables start with marker values, so a failing call that still writes shows up.
    HANDLE token = reinterpret_cast<HANDLE>(std::uintptr_t(0xbdbd));
    EXPECT_EQ(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token), FALSE);
    EXPECT_EQ(token, reinterpret_cast<HANDLE>(std::uintptr_t(0xbdbd)));

    LUID luid{0xbdbdbdbd, 0x5a5a};
    EXPECT_EQ(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid), FALSE);
    EXPECT_EQ(luid.LowPart, 0xbdbdbdbdu);

    TOKEN_PRIVILEGES tp{};
    DWORD length = 0xbdbd;
    EXPECT_EQ(AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, &tp, &length), FALSE);
    EXPECT_EQ(length, 0xbdbdu);
    EXPECT_EQ(CloseHandle(token), FALSE);
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, 0), FALSE);
    EXPECT_EQ(SetSystemPowerState(TRUE, FALSE), FALSE);
}

// The calls hand their arguments on unchanged, and a TRUE of any bit pattern is true.
TEST_F(Win32PowerTest, CallsReachTheServiceWithTheirArguments)
{
    FakePower power;
    platform::machine().power = &power;

    HANDLE token = nullptr;
    ASSERT_EQ(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token), TRUE);
    EXPECT_EQ(token, FakePower::token());
    LUID luid{};
    ASSERT_EQ(LookupPrivilegeValueA("", "SeShutdownPrivilege", &luid), TRUE);
    EXPECT_EQ(luid.LowPart, FakePower::kShutdownLuid.LowPart);
    // One privilege, using the LUID just looked up, as a program would do before asking for a
    // shutdown.
    TOKEN_PRIVILEGES tp{1, {{luid, SE_PRIVILEGE_ENABLED}}};
    EXPECT_EQ(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr), TRUE);
    EXPECT_EQ(CloseHandle(token), TRUE);
    EXPECT_EQ(ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0), TRUE);
    // -1 is a true BOOL but not equal to TRUE, so the layer must test for non-zero and not compare
    // with TRUE.
    EXPECT_EQ(SetSystemPowerState(-1, 1), TRUE);
    EXPECT_EQ(SetSystemPowerState(0, -1), TRUE);

    const std::vector<std::string> expected = {
        "OpenProcessToken(0xffffffffffffffff, 0x8)",
        "LookupPrivilegeValue(\"\", \"SeShutdownPrivilege\")",
        "AdjustTokenPrivileges(0x7c, disableAll=0, {1: 0x13=0x2}, 0, NULL, returnLength=NULL)",
        "CloseHandle(0x7c)",
        "ExitWindows(0x9)",
        "SetSystemPowerState(true, true)",
        "SetSystemPowerState(false, true)",
    };
    EXPECT_EQ(power.log(), expected);

    // Refused only after the log was compared. A service that says no must reach the caller as
    // FALSE.
    power.refuse(FakePower::Call::ExitWindows);
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, 0), FALSE);
}
