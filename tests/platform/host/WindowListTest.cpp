// The window registration: found by class and caption from this process and others, gone with its
// process.
#include "platform/PrefixFixture.h"

#include "host/WindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using pelmora_test::TempDir;
using pelmora_test::writeAll;

namespace {

std::vector<std::string> entriesOf(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class HostWindowListTest : public ::testing::Test {
protected:
    fs::path runDir() const { return m_dir.path() / "run"; }
    fs::path windowsDir() const { return runDir() / "windows"; }
    TempDir m_dir;
};

TEST_F(HostWindowListTest, FindsItsOwnWindowsByExactClassAndCaption)
{
    platform::host::HostWindowList list(runDir());
    const HWND tray = list.add("TForm1", "Pelmora");
    const HWND manager = list.add("TForm1", "Pelmora Manager");
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(tray, manager);
    EXPECT_EQ(list.find("TForm1", "Pelmora"), tray);
    EXPECT_EQ(list.find("TForm1", "Pelmora Manager"), manager);
    EXPECT_EQ(list.find("TForm1", "pelmora"), nullptr);  // captions compare exactly
    EXPECT_EQ(list.find("TFORM1", "Pelmora"), nullptr);
    EXPECT_EQ(list.find("TForm1", "Pelmora "), nullptr);
    EXPECT_EQ(list.find("TForm2", "Pelmora"), nullptr);
    EXPECT_NE(list.find("TForm1", std::string_view()), nullptr);  // no caption: any
    EXPECT_EQ(list.find(std::string_view(), "Pelmora Manager"), manager);
    EXPECT_EQ(list.find("TForm1", ""), nullptr);  // an empty caption is a caption

    // Another list in the same process probes with its own open files, so the owner's locks hold.
    platform::host::HostWindowList other(runDir());
    EXPECT_EQ(other.find("TForm1", "Pelmora"), tray);

    list.remove(tray);
    EXPECT_EQ(list.find("TForm1", "Pelmora"), nullptr);
    EXPECT_EQ(list.find("TForm1", "Pelmora Manager"), manager);
    EXPECT_EQ(entriesOf(windowsDir()).size(), 1u);
    struct stat st;
    ASSERT_EQ(::stat(windowsDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(HostWindowListTest, ACaptionChangeIsSeenAtOnce)
{
    platform::host::HostWindowList list(runDir());
    const HWND w = list.add("TForm1", "Old");
    list.setCaption(w, "Pelmora");
    EXPECT_EQ(list.find("TForm1", "Old"), nullptr);
    EXPECT_EQ(list.find("TForm1", "Pelmora"), w);
    EXPECT_EQ(entriesOf(windowsDir()).size(), 1u);
    list.setCaption(reinterpret_cast<HWND>(std::uintptr_t{12345}), "not ours");  // ignored
    EXPECT_EQ(list.find("TForm1", "not ours"), nullptr);
}

TEST_F(HostWindowListTest, ClosingTheListRemovesItsWindows)
{
    {
        platform::host::HostWindowList list(runDir());
        list.add("TForm1", "Pelmora");
    }
    EXPECT_TRUE(entriesOf(windowsDir()).empty());
}

TEST_F(HostWindowListTest, RegistrationsNobodyHoldsAreSweptAway)
{
    platform::host::HostWindowList list(runDir());
    // Left by a process that died: the file is there, its lock is not.
    writeAll(windowsDir() / "1f000001", std::string("TForm1\0Pelmora", 14));
    // Hidden files of a registration on its way: an old one is a leftover, a young one is not.
    writeAll(windowsDir() / ".new.1.1", "TForm1");
    writeAll(windowsDir() / ".new.1.2", "TForm1");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (windowsDir() / ".new.1.1").c_str(), old, 0), 0);

    EXPECT_EQ(list.find("TForm1", "Pelmora"), nullptr);
    EXPECT_EQ(entriesOf(windowsDir()), std::vector<std::string>{".new.1.2"});
}

}  // namespace
