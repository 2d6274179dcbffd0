// The host machine's start on a store it cannot use: a file this user cannot read or write is refused
// before SQLite opens it, told apart from a damaged store, and every refusal names the file and how to
// start afresh; nothing is changed.
#include "host/HostMachine.h"

#include "platform/PrefixFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pelmora_test::ScopedEnv;
using pelmora_test::TempDir;

namespace {

// Each test gets a prefix of its own with a store already in it. The members are initialised in
// the order they stand and each builds on an earlier one, so PELMORA_PREFIX is set before SetUp
// starts the first machine; their order must be kept.
class HostMachineStart : public ::testing::Test {
protected:
    TempDir dir;
    fs::path prefix = dir.path() / "prefix";
    fs::path store = prefix / "registry.db";
    ScopedEnv env{"PELMORA_PREFIX", prefix.string()};

    // A prefix whose store was made and used by a first start.
    void SetUp() override
    {
        // Local to SetUp, so it is destroyed before the test body changes the files it used.
        platform::host::HostMachine first;
        std::string error;
        ASSERT_TRUE(first.start(error)) << error;
    }

    // Starts a new machine on whatever state the test has left, expects the refusal and hands back
    // its text. The expectation is a non-fatal one because gtest's ASSERT macros need a function
    // that returns void.
    std::string start()
    {
        platform::host::HostMachine host;
        std::string error;
        EXPECT_FALSE(host.start(error));
        return error;
    }

    static std::string owner()
    {
        // Files this process creates belong to its effective user, so that is the owner a refusal
        // should name; without an account entry the bare number is expected.
        const passwd* pw = ::getpwuid(::geteuid());
        return pw ? pw->pw_name : std::to_string(::geteuid());
    }

    static std::string contents(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(HostMachineStart, AStoreThatCannotBeWrittenIsRefusedWithHowToKeepItsSettings)
{
    const std::string before = contents(store);
    ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
    const std::string error = start();
    EXPECT_TRUE(has(error, "The settings store " + store.string() +
                               " cannot be written: check the file's owner and mode (owner " + owner() +
                               ", mode 0444)."))
        << error;
    EXPECT_TRUE(has(error, "pelmora-reg export 'HKCU\\Software\\Pelmora' settings.reg")) << error;
    EXPECT_TRUE(has(error, "pelmora-reg import settings.reg")) << error;
    EXPECT_TRUE(has(error, "move " + store.string() + " and its -wal and -shm files aside")) << error;
    EXPECT_EQ(contents(store), before);
    // SQLite creates the -shm file when it opens a store in WAL mode, so its absence shows the
    // refusal came first.
    EXPECT_FALSE(fs::exists(prefix / "registry.db-shm")) << "nothing opened";
}

TEST_F(HostMachineStart, AStoreThatCannotBeReadOrAJournalThatCannotBeWrittenIsRefused)
{
    const struct {
        const char* file;
        mode_t mode;
        const char* says;
    } cases[] = {
        {"registry.db", 0000, "The settings store %s cannot be read or written: check the file's owner and mode"},
        {"registry.db", 0200, "The settings store %s cannot be read: check the file's owner and mode"},
        {"registry.db-wal", 0400, "The settings store's journal %s cannot be written: check the file's owner and mode"},
        {"registry.db-shm", 0400, "The settings store's journal %s cannot be written: check the file's owner and mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = prefix / c.file;
        // A journal may not exist at this point; one zero byte gives chmod a file to act on.
        if (!fs::exists(file))
            std::ofstream(file).put('\0');
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::string says = c.says;
        says.replace(says.find("%s"), 2, file.string());
        const std::string error = start();
        EXPECT_TRUE(has(error, says)) << error;
        EXPECT_TRUE(has(error, "move " + store.string() + " and its -wal and -shm files aside")) << error;
        // The owner's read bit decides: 0000 and 0200 leave it clear, so no export may be
        // suggested, while the journals' 0400 has it set and the export is expected.
        EXPECT_EQ(has(error, "pelmora-reg export"), (c.mode & 0400) != 0) << "only what can be read is exported";
        // Made usable again so that the next case is refused for its own file and not for this
        // one.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
}

TEST_F(HostMachineStart, ADamagedStoreIsToldApartAndNamesHowToStartAfresh)
{
    // With the journals gone, only the overwritten store can decide the outcome.
    fs::remove(prefix / "registry.db-wal");
    fs::remove(prefix / "registry.db-shm");
    std::ofstream(store, std::ios::binary | std::ios::trunc) << "this is not a database, it is a letter";
    const std::string error = start();
    EXPECT_TRUE(has(error, "The settings store " + store.string() + " is damaged or not a database")) << error;
    EXPECT_FALSE(has(error, "owner and mode")) << error;
    EXPECT_TRUE(has(error, "move " + store.string() + " and its -wal and -shm files aside")) << error;
}

// The counterpart of the refusals: a second start on the same fixture, with nothing changed,
// succeeds.
TEST_F(HostMachineStart, AStoreOfTheUsersOwnStarts)
{
    platform::host::HostMachine host;
    std::string error;
    EXPECT_TRUE(host.start(error)) << error;
}

}  // namespace
