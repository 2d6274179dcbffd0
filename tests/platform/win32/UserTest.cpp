// FindWindowA across real processes: a window another process registers is found while that process
// lives, and not once it has been killed.
#include "platform/PrefixFixture.h"

#include "host/WindowList.h"
#include "win32/User.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FindWindowTest : public pelmora_test::FreshPrefix {
protected:
    void SetUp() override
    {
        FreshPrefix::SetUp();
        m_windows = std::make_unique<platform::host::HostWindowList>(prefix().runDir());
        platform::Machine m = platform::machine();
        m.windows = m_windows.get();
        platform::installMachine(m);
    }
    void TearDown() override
    {
        FreshPrefix::TearDown();
        m_windows.reset();
    }

    // A child process that registers one window and then waits to be killed. Returns its id once the
    // window is registered.
    pid_t startChild(const char* className, const char* caption)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::alarm(60);  // should the test fail before killing it, it goes by itself
            platform::host::HostWindowList list(prefix().runDir());
            const char ok = list.add(className, caption) ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        const bool registered = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        return registered ? pid : -1;
    }

    std::unique_ptr<platform::host::HostWindowList> m_windows;
};

TEST_F(FindWindowTest, FindsAnotherProcessesWindowUntilThatProcessIsKilled)
{
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora"), nullptr);
    const pid_t child = startChild("TForm1", "Pelmora");
    ASSERT_GT(child, 0);

    EXPECT_NE(FindWindowA("TForm1", "Pelmora"), nullptr);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), nullptr);
    EXPECT_NE(FindWindowA("TForm1", nullptr), nullptr);
    EXPECT_NE(FindWindowA(nullptr, "Pelmora"), nullptr);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora"), nullptr);
    // The dead registration was cleared away by the lookup.
    EXPECT_TRUE(fs::is_empty(prefix().runDir() / "windows"));
}

TEST_F(FindWindowTest, FindsThisProcessesWindowsToo)
{
    const HWND own = m_windows->add("TForm1", "Pelmora Manager");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), own);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora"), nullptr);
    m_windows->remove(own);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), nullptr);
}

TEST_F(FindWindowTest, NothingWithoutAWindowList)
{
    m_windows->add("TForm1", "Pelmora");
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora"), nullptr);
}

}  // namespace
