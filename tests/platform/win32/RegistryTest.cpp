// The registry functions as Win32 callers know them: buffer and size rules (sentinel-filled buffers show
// what a call did not touch), handles, errors, the dynamic roots and the trace.
#include "Machine.h"
#include "host/Registry.h"
#include "win32/Registry.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the registry functions against a SQLite store in a temporary directory and two fake dynamic
// roots, all joined in one installed machine. Each test starts with an open, writable handle to
// Software\Pelmora and works from there through the Win32 calls alone. Calls on the ordinary hives
// end in the store, while those on the dynamic roots end in the fakes, which note the value
// queries they receive. The machine holds plain pointers to the store and the fakes, so it must be
// replaced before they go away.
constexpr BYTE Sentinel = 0xbd;
// Put in type, size and disposition before a call, so that an output the call left alone can be
// told from one it set.
constexpr DWORD Unset = 0xdeadbeef;

// A dynamic root with fixed keys and values that records what it was asked.
class FakeDynamicRoot : public platform::DynamicRegistryRoot {
public:
    // The bar separates the two parts because a value name may itself hold backslashes, as
    // "KERNEL\CPUUsage" does. A root queried directly has an empty key path, which gives ids such
    // as "|238".
    std::map<std::string, std::vector<BYTE>> values;  // "key path|value name"
    // Holds value queries in the order they came, including those that found nothing; opening a
    // key adds no entry.
    std::vector<std::string> asked;

    // Keys are not stored on their own: a path exists if a value lies in it or somewhere below it.
    // With a value in "PerfStats\StatData", both that path and "PerfStats" open, while "Perf" does
    // not, because the prefix is compared with a backslash added.
    LONG openKey(std::string_view path) override
    {
        for (const auto& [k, v] : values) {
            const std::string key = k.substr(0, k.find('|'));
            if (key == path || key.rfind(std::string(path) + "\\", 0) == 0)
                return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    // Follows the Win32 size rules. Null data asks for the size alone, and a short buffer gets the
    // needed size and no bytes. The type is set before the size is checked, so it is reported with
    // ERROR_MORE_DATA as well. When data is given, cbData must be given too, since it is read
    // without a test.
    LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                    DWORD* cbData) override
    {
        const std::string id = std::string(keyPath) + "|" + std::string(name);
        asked.push_back(id);
        const auto it = values.find(id);
        if (it == values.end())
            return ERROR_FILE_NOT_FOUND;
        const auto size = static_cast<DWORD>(it->second.size());
        if (type)
            *type = REG_BINARY;
        if (data && *cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        if (data)
            std::memcpy(data, it->second.data(), size);
        if (cbData)
            *cbData = size;
        return ERROR_SUCCESS;
    }
};

class RegistryFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters in place.
        char pattern[] = "/tmp/pelmora-regapi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string error;
        // Must come before install(), which takes the raw pointer out of m_store. If opening
        // fails, the assertion leaves SetUp and the test body is skipped, but TearDown still runs.
        m_store = platform::host::SqliteRegistry::open(m_dir / "registry.db", error);
        ASSERT_TRUE(m_store) << error;
        install();

        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_key, &disposition),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The order matters: the handle is closed while its machine is still installed, the
        // machine is replaced before the store it points to is destroyed, and the directory goes
        // last, once the database is closed. The key is null if SetUp stopped early.
        if (m_key)
            RegCloseKey(m_key);
        platform::installMachine(platform::Machine{});
        m_store.reset();
        fs::remove_all(m_dir);
    }

    void install()
    {
        // The machine does not own what it points to; the fixture's members must outlive its
        // installation.
        platform::Machine m;
        m.registry = m_store.get();
        m.dynData = &dynData;
        m.performanceData = &performanceData;
        platform::installMachine(m);
    }

    // A failed assertion in here only leaves this helper, so the calling test carries on without
    // the value. A null name sets the key's default value.
    void set(const char* name, DWORD type, std::vector<BYTE> data)
    {
        ASSERT_EQ(RegSetValueExA(m_key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    fs::path m_dir;
    std::unique_ptr<platform::host::SqliteRegistry> m_store;
    FakeDynamicRoot dynData, performanceData;
    HKEY m_key = nullptr;
};

TEST_F(RegistryFunctionsTest, QueryValueFillsBuffersAndSizesAsWin32Does)
{
    set("Update", REG_DWORD, {1, 0, 0, 0});

    // Type and size only.
    DWORD type = Unset, size = Unset;
    // Null data with a size pointer is a question about the size, so the call succeeds and does
    // not report ERROR_MORE_DATA.
    EXPECT_EQ(RegQueryValueExA(m_key, "Update", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);

    // Data into a larger buffer: the bytes past the data stay as they were.
    BYTE buffer[16];
    std::memset(buffer, Sentinel, sizeof buffer);
    type = Unset;
    size = sizeof buffer;
    // The value was set as "Update", so this also shows that value names are matched without
    // regard to case. The size goes in as 16, the room there is, and comes back as 4, the bytes
    // written.
    EXPECT_EQ(RegQueryValueExA(m_key, "update", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 6), (std::vector<BYTE>{1, 0, 0, 0, Sentinel, Sentinel}));

    // A buffer too small: ERROR_MORE_DATA, the size needed, the buffer untouched.
    std::memset(buffer, Sentinel, sizeof buffer);
    type = Unset;
    size = 3;
    // One byte short is enough to fail. The returned size lets the caller allocate and ask again,
    // and no part of the data is handed out before that.
    EXPECT_EQ(RegQueryValueExA(m_key, "Update", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(buffer[0], Sentinel);

    // A missing value: nothing written.
    type = Unset;
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(m_key, "Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, Unset);
    EXPECT_EQ(size, sizeof buffer);
    EXPECT_EQ(buffer[0], Sentinel);

    // Existence alone.
    EXPECT_EQ(RegQueryValueExA(m_key, "Update", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

    // Bad arguments.
    DWORD reserved = 0;
    // Without a size the function cannot know how much room the buffer has, so data alone is
    // refused, whereas leaving out both, as above, is allowed.
    EXPECT_EQ(RegQueryValueExA(m_key, "Update", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(m_key, "Update", &reserved, &type, buffer, &size), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryFunctionsTest, StringsAreStoredWithTheSizeTheCallerGives)
{
    set("Music", REG_SZ, {'a', 'b', 'c', 0});
    set(nullptr, REG_SZ, {'d', 0});
    set("Empty", REG_SZ, {});

    BYTE buffer[8];
    std::memset(buffer, Sentinel, sizeof buffer);
    DWORD type = Unset, size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(m_key, "Music", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The NUL is counted because the caller counted it when setting: three letters and the NUL.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
    EXPECT_EQ(buffer[4], Sentinel);

    // A null name and the empty name are the default value.
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(m_key, "", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "d");

    std::memset(buffer, Sentinel, sizeof buffer);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(m_key, "Empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    // No terminator is added for the caller: a string stored with no bytes comes back with size 0
    // and the buffer untouched, so a reader cannot count on finding a NUL.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer[0], Sentinel);

    // Null data is refused here because the size claims four bytes.
    EXPECT_EQ(RegSetValueExA(m_key, "Bad", 0, REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryFunctionsTest, HandlesAreSmallNumbersValidUntilClosed)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\PELMORA", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_GE(reinterpret_cast<ULONG_PTR>(key), 0x10u);
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(key), 0x10000u);
    EXPECT_NE(key, m_key);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // No key is opened after the first close, so the number has not been given out again and must
    // be unknown to both the close and the query.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(key, "Update", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(nullptr, "Update", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // The predefined roots are not opened by the caller, and closing one succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // Starts from a value that is not null, so the check after the failed open proves that the
    // call cleared it.
    key = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryFunctionsTest, CreateKeyTellsWhetherTheKeyWasThere)
{
    HKEY key = nullptr;
    DWORD disposition = Unset;
    // Neither level exists yet, so one call creates both "Sub" and "Deeper". The second call
    // spells the path in another case and must reach the same key.
    ASSERT_EQ(RegCreateKeyExA(m_key, "Sub\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(m_key, "SUB\\deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
}

TEST_F(RegistryFunctionsTest, AHandleToADeletedKeyAnswersKeyDeleted)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(m_key, "Doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Deleting works although a handle is still open. That handle stays known, so its calls answer
    // ERROR_KEY_DELETED and not ERROR_INVALID_HANDLE, and it still has to be closed.
    ASSERT_EQ(RegDeleteKeyA(m_key, "doomed"), ERROR_SUCCESS);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, one, 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(m_key, "Doomed"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFunctionsTest, AReadOnlyHandleRefusesWrites)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_READ, &key), ERROR_SUCCESS);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    // "x" does not exist, yet the answer is about access: the handle's rights are checked before
    // the value is looked up. The read below is allowed and so reports the missing value.
    EXPECT_EQ(RegDeleteValueA(key, "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryFunctionsTest, DeleteValue)
{
    set("Pelmora", REG_SZ, {'x', 0});
    EXPECT_EQ(RegDeleteValueA(m_key, "PELMORA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(m_key, "Pelmora"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFunctionsTest, EnumerationListsNamesTypesAndData)
{
    set("b", REG_DWORD, {2, 0, 0, 0});
    set("A", REG_SZ, {'x', 0});
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(m_key, "LongerName", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);

    char name[32];
    DWORD cch = 4;  // too small for "LongerName" and its NUL
    EXPECT_EQ(RegEnumKeyExA(m_key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // The count is both input and output, so it is set again before each call. It goes in as the
    // room including the NUL and comes back as the length without it: 32 in, 10 out for
    // "LongerName".
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(m_key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "LongerName");
    EXPECT_EQ(cch, 10u);
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(m_key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    BYTE data[8];
    DWORD type = Unset, size = sizeof data;
    cch = sizeof name;
    // "A" comes first although "b" was set before it, so the index does not follow the order of
    // writing.
    ASSERT_EQ(RegEnumValueA(m_key, 0, name, &cch, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 2u);
    cch = sizeof name;
    size = 2;
    // The name fits but the data does not: four bytes are needed and two offered. The same index
    // can then be asked again with more room, as the next call does.
    EXPECT_EQ(RegEnumValueA(m_key, 1, name, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    cch = sizeof name;
    size = sizeof data;
    ASSERT_EQ(RegEnumValueA(m_key, 1, name, &cch, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data[0], 2);
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(m_key, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryFunctionsTest, WithoutAStoreTheHivesAnswerBadDatabase)
{
    // The store still exists in the fixture; it is only no longer reachable through the machine.
    // The hives then report a bad database, and the dynamic roots, which have no fake behind them
    // now, a bad key.
    platform::installMachine(platform::Machine{});
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_BADDB);
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_READ, &key), ERROR_BADKEY);
    EXPECT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "238", nullptr, nullptr, nullptr, nullptr), ERROR_BADKEY);
    // A handle opened on the machine that was replaced is no longer valid.
    EXPECT_EQ(RegQueryValueExA(m_key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryFunctionsTest, DynamicRootsAnswerTheirOwnQueries)
{
    dynData.values["PerfStats\\StatData|KERNEL\\CPUUsage"] = {37, 0, 0, 0};
    performanceData.values["|238"] = std::vector<BYTE>(100, 7);

    HKEY stat = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_READ, &stat), ERROR_SUCCESS);
    BYTE usage[4] = {Sentinel, Sentinel, Sentinel, Sentinel};
    DWORD size = sizeof usage;
    EXPECT_EQ(RegQueryValueExA(stat, "KERNEL\\CPUUsage", nullptr, nullptr, usage, &size), ERROR_SUCCESS);
    EXPECT_EQ(usage[0], 37);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(stat, "KERNEL\\CPUUsage", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(stat);

    HKEY perf = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats", 0, KEY_READ, &perf), ERROR_SUCCESS);
    // Opens the same key in two steps. The path of the parent handle and the relative name have to
    // be joined before the root is asked, which the list of queries at the end confirms.
    ASSERT_EQ(RegOpenKeyExA(perf, "StatData", 0, KEY_READ, &stat), ERROR_SUCCESS);
    size = sizeof usage;
    EXPECT_EQ(RegQueryValueExA(stat, "KERNEL\\CPUUsage", nullptr, nullptr, usage, &size), ERROR_SUCCESS);
    RegCloseKey(stat);
    RegCloseKey(perf);
    // The fake has no value in or below "StartStat", so the key does not exist for it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StartStat", 0, KEY_ALL_ACCESS, &stat),
              ERROR_FILE_NOT_FOUND);

    std::vector<BYTE> block(64, Sentinel);
    size = static_cast<DWORD>(block.size());
    // The value is 100 bytes long and the block 64, so the root's own ERROR_MORE_DATA and size
    // must reach the caller unchanged.
    EXPECT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "238", nullptr, nullptr, block.data(), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 100u);

    // Two equal entries, one for each way of opening the key. The refused write between them left
    // no query.
    EXPECT_EQ(dynData.asked, (std::vector<std::string>{"PerfStats\\StatData|KERNEL\\CPUUsage",
                                                       "PerfStats\\StatData|KERNEL\\CPUUsage"}));
    EXPECT_EQ(performanceData.asked, (std::vector<std::string>{"|238"}));
}

TEST_F(RegistryFunctionsTest, EachCallWritesOneTraceLine)
{
    const fs::path file = m_dir / "trace.txt";
    setenv("PELMORA_TRACE", file.c_str(), 1);
    platform::trace::configure();

    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_ALL_ACCESS, &key);
    DWORD value = 0, size = 4;
    const LONG queried = RegQueryValueExA(key, "Update", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);

    // Tracing is switched off before the first assertion, because a failed one leaves the test at
    // once and would let later tests go on writing to this file.
    unsetenv("PELMORA_TRACE");
    platform::trace::configure();

    ASSERT_EQ(opened, ERROR_SUCCESS);
    ASSERT_EQ(queried, ERROR_FILE_NOT_FOUND);
    char handle[32];
    // The handle is already closed here; only its number is used, to build the text expected in
    // the trace.
    std::snprintf(handle, sizeof handle, "0x%lx", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(key)));
    char data[32];
    std::snprintf(data, sizeof data, "%p", static_cast<void*>(&value));
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Comparing the whole list also proves that no call wrote a second line. Braces mark a value
    // the call gave back, backslashes in strings are doubled, and the number after "=" is the
    // result, 2 being ERROR_FILE_NOT_FOUND for the value that was never set.
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "RegOpenKeyExA(0x80000001, \"Software\\\\Pelmora\", 0x0, 0xf003f, {" + std::string(handle) + "}) = 0",
            "RegQueryValueExA(" + std::string(handle) + ", \"Update\", NULL, NULL, " + data + ", 4) = 2",
            "RegCloseKey(" + std::string(handle) + ") = 0",
        }));
}

}  // namespace
