/*
 * Checks which system calls TXWinReboot makes, in what order and with which arguments. The fixture
 * puts a FakePower in place of the machine's power service, so Execute only leaves a log. Each
 * Execute enables the shutdown privilege, makes one request and disables the privilege again, and
 * the expected logs are put together from the same three parts by privilegeStep and around. Fakes
 * that refuse a chosen call show which failures reach the result. The last fixture reads the API
 * trace instead, where the raw arguments are visible.
 */
#include "common/XReboot.h"

#include "FakePower.h"
#include "Machine.h"
#include "win32/Power.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <string>
#include <vector>
#include <unistd.h>

using testing_machine::FakePower;
using Call = FakePower::Call;
using Log = std::vector<std::string>;

namespace {

// The privilege step is the component's own business; the tests look at it directly through this.
class ProbedReboot : public TXWinReboot {
public:
    using TXWinReboot::TXWinReboot;
    using TXWinReboot::AdjustShutdownPrivilege;
};

// The token calls of one privilege step, attributes 0x2 to enable and 0x0 to disable.
Log privilegeStep(const char* attributes)
{
    // Access 0x28 is TOKEN_ADJUST_PRIVILEGES (0x20) with TOKEN_QUERY (0x8). The order of these
    // four lines matters to the failure test, which picks them by index to describe steps that end
    // early.
    return {
        "OpenProcessToken(0xffffffffffffffff, 0x28)",
        "LookupPrivilegeValue(NULL, \"SeShutdownPrivilege\")",
        std::string("AdjustTokenPrivileges(0x7c, disableAll=0, {1: 0x13=") + attributes +
            "}, 16, previous, returnLength=0)",
        "CloseHandle(0x7c)",
    };
}

// Enable, the request, disable.
Log around(const Log& enable, const std::string& request, const Log& disable)
{
    // With two full steps this gives 4 + 1 + 4 = 9 lines, the request at index 4. The steps are
    // passed separately because a failing one is shorter.
    Log out = enable;
    out.push_back(request);
    out.insert(out.end(), disable.begin(), disable.end());
    return out;
}

Log around(const std::string& request) { return around(privilegeStep("0x2"), request, privilegeStep("0x0")); }

// Replaces the power service of the global machine for the length of one test. The fake is a
// member and goes away with the fixture, so TearDown has to put the saved pointer back.
class XRebootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = platform::machine().power;
        platform::machine().power = &power;
    }
    void TearDown() override { platform::machine().power = m_saved; }

    FakePower power;
    // Has no owner component, so it is destroyed as a plain member.
    ProbedReboot reboot{nullptr};

private:
    // The service that was installed before, borrowed and not owned.
    platform::Power* m_saved = nullptr;
};

}  // namespace

// The ordinals are fixed here, and caseName relies on them when it uses an operation as an array
// index. The component is created with an owner to show that it registers itself there, hence the
// count of 1.
TEST(XRebootDefaults, OperationsAreOneByteOrdinalsAndTheComponentStartsAtRestart)
{
    static_assert(sizeof(TRebootOperation) == 1);
    EXPECT_EQ(int(roLogOff), 0);
    EXPECT_EQ(int(roReboot), 1);
    EXPECT_EQ(int(roShutDown), 2);
    EXPECT_EQ(int(roSuspend), 3);
    EXPECT_EQ(int(roHibernate), 4);

    vcl::TComponent form(nullptr);
    auto* XWinReboot1 = new TXWinReboot(&form);  // freed by its owner
    EXPECT_EQ(XWinReboot1->Operation, roReboot);
    EXPECT_FALSE(XWinReboot1->PowerOff);
    EXPECT_FALSE(XWinReboot1->ForceTerminateProcesses);
    EXPECT_EQ(form.ComponentCount(), 1);
}

// Every setting of the three properties, with the one request it makes between enabling and disabling
// the shutdown privilege.
struct RequestCase {
    TRebootOperation operation;
    bool powerOff;
    bool force;
    const char* request;
};

// What ctest shows beside the case's name: the request it expects.
[[maybe_unused]] static void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.request;
}

// Runs on the same fake as the plain tests, with one RequestCase for each run.
class XRebootRequest : public XRebootTest, public ::testing::WithParamInterface<RequestCase> {};

// Names that say the case ("Reboot_PowerOff"), stable from run to run.
static std::string caseName(const ::testing::TestParamInfo<RequestCase>& info)
{
    // Must stay in the order of the TRebootOperation ordinals: roSuspend is 3 and picks "Suspend".
    // GoogleTest wants unique names of letters, digits and underscores, which the two suffixes
    // provide: roReboot with both flags becomes "Reboot_PowerOff_Force".
    static const char* const operations[] = {"LogOff", "Reboot", "ShutDown", "Suspend", "Hibernate"};
    std::string name = operations[info.param.operation];
    if (info.param.powerOff)
        name += "_PowerOff";
    if (info.param.force)
        name += "_Force";
    return name;
}

TEST_P(XRebootRequest, MakesExactlyThisRequestWithThePrivilegeEnabled)
{
    const RequestCase& c = GetParam();
    reboot.Operation = c.operation;
    reboot.PowerOff = c.powerOff;
    reboot.ForceTerminateProcesses = c.force;

    EXPECT_TRUE(reboot.Execute());
    EXPECT_EQ(power.log(), around(c.request));

    // The privilege was on when the request came, and is off again afterwards; no token is left open.
    ASSERT_EQ(power.calls.size(), 9u);
    // Index 4 is the request, after the four token calls of the enabling step. The size is
    // asserted first so that a shorter log ends the test before this access.
    EXPECT_TRUE(power.calls[4].privilegeEnabled);
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());
    EXPECT_EQ(power.openTokens(), 0);
    // Nothing in the component changes by itself.
    EXPECT_EQ(reboot.Operation, c.operation);
    EXPECT_EQ(reboot.PowerOff, c.powerOff);
    EXPECT_EQ(reboot.ForceTerminateProcesses, c.force);
}

// The ExitWindows flags add up: log off is 0, shut down 1, restart 2, force 4 and power off 8, so
// a forced restart with power off is 2 + 4 + 8 = 0xe. For a power state the first argument is true
// for suspend and false for hibernate, and the second is the force setting. Five operations with
// four settings each make the 20 rows.
INSTANTIATE_TEST_SUITE_P(
    EverySetting, XRebootRequest,
    ::testing::Values(RequestCase{roLogOff, false, false, "ExitWindows(0x0)"},
                      RequestCase{roLogOff, true, false, "ExitWindows(0x8)"},  // the power-off flag alone
                      RequestCase{roLogOff, false, true, "ExitWindows(0x4)"},
                      RequestCase{roLogOff, true, true, "ExitWindows(0xc)"},
                      RequestCase{roReboot, false, false, "ExitWindows(0x2)"},
                      RequestCase{roReboot, true, false, "ExitWindows(0xa)"},
                      RequestCase{roReboot, false, true, "ExitWindows(0x6)"},
                      RequestCase{roReboot, true, true, "ExitWindows(0xe)"},
                      RequestCase{roShutDown, false, false, "ExitWindows(0x1)"},
                      RequestCase{roShutDown, true, false, "ExitWindows(0x9)"},
                      RequestCase{roShutDown, false, true, "ExitWindows(0x5)"},
                      RequestCase{roShutDown, true, true, "ExitWindows(0xd)"},
                      // PowerOff plays no part in a power state change.
                      RequestCase{roSuspend, false, false, "SetSystemPowerState(true, false)"},
                      RequestCase{roSuspend, true, false, "SetSystemPowerState(true, false)"},
                      RequestCase{roSuspend, false, true, "SetSystemPowerState(true, true)"},
                      RequestCase{roSuspend, true, true, "SetSystemPowerState(true, true)"},
                      RequestCase{roHibernate, false, false, "SetSystemPowerState(false, false)"},
                      RequestCase{roHibernate, true, false, "SetSystemPowerState(false, false)"},
                      RequestCase{roHibernate, false, true, "SetSystemPowerState(false, true)"},
                      RequestCase{roHibernate, true, true, "SetSystemPowerState(false, true)"}),
    caseName);

// The refusal comes after the privilege was enabled, so the log must still hold the complete
// disabling step. Both kinds of request are covered, since each goes through its own system call.
TEST_F(XRebootTest, ARefusedRequestIsFalseAndThePrivilegeIsDisabledAllTheSame)
{
    struct Case {
        TRebootOperation operation;
        Call request;
        const char* text;
    } cases[] = {
        {roReboot, Call::ExitWindows, "ExitWindows(0x2)"},
        {roLogOff, Call::ExitWindows, "ExitWindows(0x0)"},
        {roSuspend, Call::SetSystemPowerState, "SetSystemPowerState(true, false)"},
        {roHibernate, Call::SetSystemPowerState, "SetSystemPowerState(false, false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new fake for each row starts with an empty log and without the refusal of the row
        // before.
        FakePower refusing;
        refusing.refuse(c.request);
        platform::machine().power = &refusing;
        reboot.Operation = c.operation;

        EXPECT_FALSE(reboot.Execute());
        EXPECT_EQ(refusing.log(), around(c.text));
        EXPECT_FALSE(refusing.shutdownPrivilegeEnabled());
    }
}

// A failed token call ends its privilege step early (the token, once open, is closed all the same) and
// makes AdjustShutdownPrivilege false; the request is made regardless and decides the result.
TEST_F(XRebootTest, AFailedTokenCallEndsThePrivilegeStepButNotTheRequest)
{
    const Log full = privilegeStep("0x2");
    // When opening fails there is no token to close, so one call remains. When the lookup fails
    // the adjustment, full[2], is skipped, but the open token is still closed by full[3]. The
    // other two failures come late enough for all four calls to appear.
    struct Case {
        Call refused;
        Log enableStep;  // what one privilege step (enable) calls
        bool adjusted;   // AdjustShutdownPrivilege's result
    } cases[] = {
        {Call::OpenProcessToken, {full[0]}, false},
        {Call::LookupPrivilegeValue, {full[0], full[1], full[3]}, false},
        {Call::AdjustTokenPrivileges, full, false},
        // A token that does not close still had its privilege adjusted.
        {Call::CloseHandle, full, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enableStep.size());
        FakePower failing;
        failing.refuse(c.refused);
        platform::machine().power = &failing;

        EXPECT_EQ(reboot.AdjustShutdownPrivilege(true), c.adjusted);
        EXPECT_EQ(failing.log(), c.enableStep);

        // Clears only the log. The refusal stays in force, so Execute meets the same failure both
        // when enabling and when disabling.
        failing.calls.clear();
        reboot.Operation = roShutDown;
        EXPECT_TRUE(reboot.Execute());
        // The disabling step breaks off at the same point, so its expected lines are the enabling
        // ones with the attribute changed. The pattern includes the equals sign and the closing
        // brace, which keeps it from touching the 0x28 of OpenProcessToken. If opening fails, the
        // whole log is three lines: open, request, open.
        Log disableStep = c.enableStep;
        for (auto& line : disableStep)
            line = std::regex_replace(line, std::regex("=0x2\\}"), "=0x0}");
        EXPECT_EQ(failing.log(), around(c.enableStep, "ExitWindows(0x1)", disableStep));
    }
}

// True means that the adjustment went through, not that the privilege is now on, so disabling
// returns true as well.
TEST_F(XRebootTest, ThePrivilegeStepReportsTheTokensAnswerInBothDirections)
{
    EXPECT_TRUE(reboot.AdjustShutdownPrivilege(true));
    EXPECT_TRUE(power.shutdownPrivilegeEnabled());
    EXPECT_TRUE(reboot.AdjustShutdownPrivilege(false));
    EXPECT_FALSE(power.shutdownPrivilegeEnabled());
    EXPECT_EQ(power.openTokens(), 0);
    Log expected = privilegeStep("0x2");
    const Log disable = privilegeStep("0x0");
    expected.insert(expected.end(), disable.begin(), disable.end());
    EXPECT_EQ(power.log(), expected);
}

// A null service is a valid state of the machine: the calls fail and the component reports false
// for them.
TEST_F(XRebootTest, WithoutAnyPowerServiceEveryOperationIsFalse)
{
    platform::machine().power = nullptr;
    for (TRebootOperation op : {roLogOff, roReboot, roShutDown, roSuspend, roHibernate}) {
        reboot.Operation = op;
        EXPECT_FALSE(reboot.Execute()) << int(op);
        EXPECT_FALSE(reboot.AdjustShutdownPrivilege(true));
    }
}

// The raw arguments as the system receives them: the pseudo handle, access 40, the reserved 0 and a
// Boolean true with all its bits set. The trace shows them; pointers to the caller's stack are masked.
class XRebootTraceTest : public XRebootTest {
protected:
    // The base fixture installs the fake first. The process id in the file name keeps test
    // processes running side by side apart, a leftover file is removed, and the variable is set
    // before configure() is called.
    void SetUp() override
    {
        XRebootTest::SetUp();
        m_file = ::testing::TempDir() + "xreboot-trace-" + std::to_string(getpid()) + ".log";
        std::remove(m_file.c_str());
        setenv("PELMORA_TRACE", m_file.c_str(), 1);
        platform::trace::configure();
    }
    // Undoes SetUp in reverse: tracing is switched off before its file is removed, and the power
    // service is restored last.
    void TearDown() override
    {
        unsetenv("PELMORA_TRACE");
        platform::trace::configure();
        std::remove(m_file.c_str());
        XRebootTest::TearDown();
    }
    // Returns the calls traced since the last time and empties the file, so a loop can look at one
    // Execute per round.
    Log lines()
    {
        Log out;
        std::ifstream in(m_file);
        // Matches hexadecimal numbers of eight or more digits, which covers addresses that change
        // from run to run. Short values such as 0x7c and 0x28 stay, and the lookahead spares the
        // pseudo handle of exactly sixteen f digits.
        const std::regex pointer("0x(?!f{16}\\b)[0-9a-f]{8,}");
        for (std::string line; std::getline(in, line);)
            out.push_back(std::regex_replace(line, pointer, "PTR"));
        std::ofstream truncate(m_file, std::ios::trunc);
        return out;
    }

private:
    std::string m_file;
};

TEST_F(XRebootTraceTest, TheDefaultComponentRequestsRestartWithReservedZero)
{
    EXPECT_TRUE(reboot.Execute());
    // The same step as in privilegeStep, but seen at the API, where GetCurrentProcess is a call of
    // its own. That makes five lines where the fake logs four.
    const auto step = [](const char* attributes) {
        return Log{
            "GetCurrentProcess() = 0xffffffffffffffff",
            "OpenProcessToken(0xffffffffffffffff, 0x28, PTR) = 1",
            "LookupPrivilegeValueA(NULL, \"SeShutdownPrivilege\", PTR) = 1",
            std::string("AdjustTokenPrivileges(0x7c, 0, {PrivilegeCount=1, Privileges[0]={Luid=0x13, ") +
                "Attributes=" + attributes + "}}, 16, PTR, PTR) = 1",
            "CloseHandle(0x7c) = 1",
        };
    };
    EXPECT_EQ(lines(), around(step("0x2"), "ExitWindowsEx(0x2, 0) = 1", step("0x0")));
}

TEST_F(XRebootTraceTest, PowerStateFlagsArePassedAsAllBitsOrNone)
{
    // A BOOL with all bits set prints as -1. The second row sets both flags and the third only
    // power off, which shows that -1 in the second argument follows the force setting alone.
    struct Case {
        TRebootOperation operation;
        bool powerOff;
        bool force;
        const char* call;
    } cases[] = {
        {roSuspend, false, false, "SetSystemPowerState(-1, 0) = 1"},
        {roSuspend, true, true, "SetSystemPowerState(-1, -1) = 1"},
        {roHibernate, true, false, "SetSystemPowerState(0, 0) = 1"},
        {roHibernate, false, true, "SetSystemPowerState(0, -1) = 1"},
        {roLogOff, true, true, "ExitWindowsEx(0xc, 0) = 1"},
    };
    for (const Case& c : cases) {
        reboot.Operation = c.operation;
        reboot.PowerOff = c.powerOff;
        reboot.ForceTerminateProcesses = c.force;
        reboot.Execute();
        const Log l = lines();
        // 5 + 1 + 5 lines, with the request at index 5. The count holds in each round because
        // lines() has emptied the file in the round before.
        ASSERT_EQ(l.size(), 11u);
        EXPECT_EQ(l[5], c.call);
    }
}
