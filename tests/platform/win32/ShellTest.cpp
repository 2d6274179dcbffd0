// Shell_NotifyIconA: the 88-byte record read as the shell reads it, each message to its operation of
// the notification area, refusals, and the relay trace line.
#include "win32/Shell.h"

#include "machine/FakeNotificationArea.h"
#include "Machine.h"
#include "win32/Trace.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Drives Shell_NotifyIconA against a fake notification area that records the messages it is given.
// SetUp saves the current machine and installs one holding only that area; TearDown puts the saved
// one back, so tests do not see each other's icons. A test builds a record with record(), makes
// the call, then checks both the returned BOOL and what stands in area.messages. The trace test
// instead sends the trace to a file and reads back its line.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = platform::machine();
        platform::Machine m;
        m.notificationArea = &area;
        platform::installMachine(m);
    }
    void TearDown() override { platform::installMachine(m_saved); }

    static NOTIFYICONDATAA record(const char* tip)
    {
        NOTIFYICONDATAA data;
        // Bytes that are not set below stay 0xBD, so the text after the tip's zero byte is junk
        // and a read past it would show in the compared hint.
        std::memset(&data, 0xBD, sizeof data);
        data.cbSize = 88;
        data.hWnd = reinterpret_cast<HWND>(0x2);
        data.uID = 0;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = WM_USER;
        data.hIcon = reinterpret_cast<HICON>(0x5);
        std::strcpy(data.szTip, tip);
        return data;
    }

    testing_machine::FakeNotificationArea area;

private:
    platform::Machine m_saved;
};

TEST_F(ShellTest, TheRecordHasTheShellsLayout)
{
    // Six four-byte fields fill bytes 0 to 23 and the 64-byte hint takes 24 to 87. This holds only
    // while a handle takes four bytes in the record.
    EXPECT_EQ(sizeof(NOTIFYICONDATAA), 88u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hWnd), 4u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, uCallbackMessage), 16u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hIcon), 20u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, szTip), 24u);
}

TEST_F(ShellTest, EachMessageReachesTheArea)
{
    NOTIFYICONDATAA data = record("Pelmora (23 MB)");
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), FALSE);  // not there yet
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), TRUE);
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);     // there already
    std::strcpy(data.szTip, "Pelmora (24 MB)");
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), TRUE);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), TRUE);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), FALSE);
    EXPECT_EQ(Shell_NotifyIconA(3, &data), FALSE);

    // Seven calls leave six entries: a MODIFY or DELETE without an icon and a second ADD still
    // reach the area, which refuses them, while message 3 is turned away before it. Index 1 is
    // therefore the first ADD and index 3 the MODIFY that worked.
    ASSERT_EQ(area.messages.size(), 6u);
    const auto& added = area.messages[1].icon;
    EXPECT_EQ(added.window, reinterpret_cast<HWND>(0x2));
    EXPECT_EQ(added.id, 0u);
    EXPECT_EQ(added.flags, 7u);
    EXPECT_EQ(added.callbackMessage, 1024u);
    EXPECT_EQ(added.icon, reinterpret_cast<HICON>(0x5));
    EXPECT_EQ(added.tip, "Pelmora (23 MB)");
    EXPECT_EQ(area.messages[3].icon.tip, "Pelmora (24 MB)");
}

TEST_F(ShellTest, TheHintIsReadToItsZeroByteAndNeverPast63Characters)
{
    NOTIFYICONDATAA data = record("");
    std::memset(data.szTip, 'x', sizeof data.szTip);  // no zero byte at all
    Shell_NotifyIconA(NIM_ADD, &data);
    EXPECT_EQ(area.messages.back().icon.tip, std::string(63, 'x'));
    // Six bytes go in, the inner zero included. "cd" and the x's after it remain in the buffer and
    // must not be read.
    std::memcpy(data.szTip, "ab\0cd", 6);
    Shell_NotifyIconA(NIM_MODIFY, &data);
    EXPECT_EQ(area.messages.back().icon.tip, "ab");
}

TEST_F(ShellTest, RefusedWithoutAnAreaOrWithAStrangeRecord)
{
    NOTIFYICONDATAA data = record("x");
    data.cbSize = 152;
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, nullptr), FALSE);
    EXPECT_TRUE(area.messages.empty());

    data.cbSize = 88;
    area.noArea = true;
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);
}

TEST_F(ShellTest, TracesTheCallAsWrittenInC)
{
    const auto trace = std::filesystem::temp_directory_path() / ("shell-trace-" + std::to_string(getpid()));
    setenv("PELMORA_TRACE", trace.c_str(), 1);
    platform::trace::configure();
    NOTIFYICONDATAA data = record("Pelmora (23 MB)");
    Shell_NotifyIconA(NIM_MODIFY, &data);
    unsetenv("PELMORA_TRACE");
    // Configured again once the variable is gone, so that later tests do not write to this file.
    platform::trace::configure();

    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    std::filesystem::remove(trace);
    // NIM_MODIFY prints as 1, and the call returns 0 because no icon was added before it.
    EXPECT_EQ(line, "Shell_NotifyIconA(1, {hWnd=0x2, uID=0, uFlags=0x7, uCallbackMessage=1024, hIcon=0x5, "
                    "szTip=\"Pelmora (23 MB)\"}) = 0");
}

}  // namespace
