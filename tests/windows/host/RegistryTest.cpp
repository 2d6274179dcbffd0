// The registry store on the real HKEY_CURRENT_USER: where each key the programs name lands, values
// read back through our functions and through the real API, and the store's contract (order, deleted
// keys, provisioning).
#include "HostFixture.h"

#include "host/Provision.h"
#include "host/windows/Registry.h"
#include "win32/Registry.h"

#include <cstring>

namespace {

using platform::Hive;
using platform::host::WindowsRegistry;
using windows_host_test::InstalledMachine;
using windows_host_test::RealKeysRemoved;
using windows_host_test::realKeyExists;
using windows_host_test::realValue;

constexpr const char* kUserRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The tests run side by side in processes of their own on one registry: each keeps to keys and
// values named after its process.
const std::string kOwn = "PelmoraHostTest" + std::to_string(_getpid());
const std::string kUserKey = "Software\\" + kOwn;             // below HKEY_CURRENT_USER
const std::string kMachineKey = kUserKey + "\\Machine";       // where the test's machine keys go
const char* const kTestValue = kOwn.c_str();                 // the test's value in the real Run key

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : machine(makeMachine()) {}
    platform::Machine makeMachine()
    {
        platform::Machine m;
        m.registry = &store;
        return m;
    }
    void TearDown() override
    {
        // The test's value in the user's real Run key goes; the key itself is the user's.
        platform::bridge::RealKey run = 0;
        if (platform::bridge::openUserKey(kUserRun, run) == 0) {
            platform::bridge::deleteValue(run, kTestValue);
            platform::bridge::closeKey(run);
        }
    }

    WindowsRegistry store{kMachineKey};
    InstalledMachine machine;
    RealKeysRemoved removed{{kUserKey}};
};

// Written through our RegSetValueExA, read through our RegQueryValueExA.
std::string setAndQuery(HKEY root, const char* path, const char* name, const char* text)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1)),
              ERROR_SUCCESS);
    char buffer[64];
    std::memset(buffer, 0xbd, sizeof buffer);
    DWORD type = 0xdeadbeef, size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(key);
    return std::string(buffer, size > 0 ? size - 1 : 0);
}

TEST_F(RegistryTest, EachKeyLandsWhereTheMachineKeepsIt)
{
    struct Case {
        HKEY root;
        std::string path;
        const char* name;
        std::string realKey;  // below the real HKEY_CURRENT_USER
    };
    const Case cases[] = {
        {HKEY_CURRENT_USER, kUserKey + "\\Sub", "Value", kUserKey + "\\Sub"},
        // The machine's keys are the user's own, below the machine key.
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\" + kOwn, "Value", kMachineKey + "\\SOFTWARE\\" + kOwn},
        // The Run key is the user's real one, in whatever case and with whatever separators it is named.
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", kTestValue, kUserRun},
        {HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion\\RUN\\", kTestValue, kUserRun},
        {HKEY_CURRENT_USER, kUserRun, kTestValue, kUserRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(setAndQuery(c.root, c.path.c_str(), c.name, "C:\\Pelmora\\Pelmora.exe"), "C:\\Pelmora\\Pelmora.exe");
        const auto real = realValue(c.realKey, c.name);
        ASSERT_TRUE(real);
        EXPECT_EQ(real->type, REG_SZ);
        EXPECT_EQ(std::string(real->data.begin(), real->data.end()), std::string("C:\\Pelmora\\Pelmora.exe") + '\0');
        platform::bridge::RealKey key = 0;
        ASSERT_EQ(platform::bridge::openUserKey(c.realKey, key), 0);
        platform::bridge::closeKey(key);
        // Deleted through ours, gone from the real key.
        HKEY ours = nullptr;
        ASSERT_EQ(RegOpenKeyExA(c.root, c.path.c_str(), 0, KEY_ALL_ACCESS, &ours), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(ours, c.name), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(ours, c.name), ERROR_FILE_NOT_FOUND);
        RegCloseKey(ours);
        EXPECT_FALSE(realValue(c.realKey, c.name));
    }
    // The machine's Run key is listed below its machine parent, as on Windows.
    const auto machine = store.rootKey(Hive::LocalMachine);
    platform::RegistryStore::KeyId parent = 0;
    ASSERT_EQ(store.openKey(machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", parent), ERROR_SUCCESS);
    std::string name;
    ASSERT_EQ(store.enumKey(parent, 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Run");
}

TEST_F(RegistryTest, RunKeysLikeNamedKeysStayApart)
{
    // "RunOnce" and "Run2" are not the Run key: they stay below the machine key.
    const WindowsRegistry defaults;
    EXPECT_EQ(defaults.realPath(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"),
              "Software\\Pelmora\\Machine\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ(defaults.realPath(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\x"),
              std::string(kUserRun) + "\\x");
    EXPECT_EQ(defaults.realPath(Hive::LocalMachine, ""), "Software\\Pelmora\\Machine");
    EXPECT_EQ(defaults.realPath(Hive::CurrentUser, "\\Software\\\\Pelmora\\"), "Software\\Pelmora");
}

TEST_F(RegistryTest, ValuesWrittenByOtherProgramsAreReadWhole)
{
    // A value larger than a first guess, written through the real API: our query gets all of it, and a
    // buffer too small gets ERROR_MORE_DATA with the size.
    platform::bridge::RealKey key = 0;
    bool created = false;
    ASSERT_EQ(platform::bridge::createUserKey(kUserKey, key, created), 0);
    std::vector<unsigned char> big(5000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(platform::bridge::setValue(key, "Big", REG_BINARY, big.data(), big.size()), 0);
    platform::bridge::closeKey(key);

    HKEY ours = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey.c_str(), 0, KEY_READ, &ours), ERROR_SUCCESS);
    std::vector<BYTE> buffer(big.size());
    DWORD type = 0, size = 10;
    EXPECT_EQ(RegQueryValueExA(ours, "big", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, big.size());
    size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExA(ours, "BIG", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), buffer.begin()));
    RegCloseKey(ours);
}

TEST_F(RegistryTest, ListsByNameWithoutCaseAndHidesTheMachineKey)
{
    const auto root = store.rootKey(Hive::CurrentUser);
    platform::RegistryStore::KeyId key = 0, sub = 0;
    bool created = false;
    ASSERT_EQ(store.createKey(root, kUserKey, key, created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    for (const char* name : {"b", "C", "a"}) {
        ASSERT_EQ(store.createKey(key, name, sub, created), ERROR_SUCCESS);
        const BYTE one = 1;
        ASSERT_EQ(store.setValue(key, name, REG_BINARY, &one, 1), ERROR_SUCCESS);
    }
    std::vector<std::string> keys, values;
    std::string name;
    for (DWORD i = 0; store.enumKey(key, i, name) == ERROR_SUCCESS; ++i)
        keys.push_back(name);
    platform::RegValue value;
    for (DWORD i = 0; store.enumValue(key, i, value) == ERROR_SUCCESS; ++i)
        values.push_back(value.name);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(store.enumKey(key, 3, name), ERROR_NO_MORE_ITEMS);

    // The key that holds the machine's keys (HKCU\Software\Pelmora\Machine), which are another hive's,
    // is not listed with its parent's.
    ASSERT_EQ(store.createKey(store.rootKey(Hive::LocalMachine), "SOFTWARE", sub, created), ERROR_SUCCESS);
    ASSERT_TRUE(realKeyExists(kMachineKey));
    keys.clear();
    for (DWORD i = 0; store.enumKey(key, i, name) == ERROR_SUCCESS; ++i)
        keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "C"}));
}

TEST_F(RegistryTest, AKeyDeletedSinceItWasOpenedSaysSo)
{
    const auto root = store.rootKey(Hive::CurrentUser);
    platform::RegistryStore::KeyId key = 0, sub = 0;
    bool created = false;
    ASSERT_EQ(store.createKey(root, kUserKey + "\\Gone", key, created), ERROR_SUCCESS);
    ASSERT_EQ(store.deleteKey(root, kUserKey + "\\Gone"), ERROR_SUCCESS);
    EXPECT_FALSE(realKeyExists(kUserKey + "\\Gone"));
    platform::RegValue value;
    const BYTE one = 1;
    EXPECT_EQ(store.queryValue(key, "x", value), ERROR_KEY_DELETED);
    EXPECT_EQ(store.setValue(key, "x", REG_BINARY, &one, 1), ERROR_KEY_DELETED);
    EXPECT_EQ(store.openKey(key, "sub", sub), ERROR_KEY_DELETED);
    EXPECT_EQ(store.createKey(key, "sub", sub, created), ERROR_KEY_DELETED);
    EXPECT_FALSE(realKeyExists(kUserKey + "\\Gone"));
    EXPECT_EQ(store.openKey(root, kUserKey + "\\Missing", sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.deleteKey(root, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, AFreshUserGetsTheMachinesKeysOnce)
{
    ASSERT_TRUE(store.needsProvisioning());
    platform::host::provisionRegistry(store);
    EXPECT_FALSE(store.needsProvisioning());
    const auto desktop = realValue(kMachineKey + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\FS Templates\\Desktop",
                                   "NameCache");
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->type, REG_BINARY);
    EXPECT_EQ(desktop->data, (std::vector<unsigned char>{677 & 0xff, 677 >> 8, 0, 0}));
    EXPECT_TRUE(realKeyExists(kMachineKey + "\\SYSTEM\\CurrentControlSet\\Control\\FileSystem"));
    EXPECT_TRUE(realKeyExists(kUserRun));

    // A key the user deletes afterwards stays deleted.
    ASSERT_EQ(store.deleteKey(store.rootKey(Hive::LocalMachine), "SYSTEM\\CurrentControlSet\\Control\\FileSystem"),
              ERROR_SUCCESS);
    platform::host::provisionRegistry(store);
    EXPECT_FALSE(realKeyExists(kMachineKey + "\\SYSTEM\\CurrentControlSet\\Control\\FileSystem"));
    // The record is no value the programs see.
    platform::RegValue value;
    EXPECT_EQ(store.enumValue(store.rootKey(Hive::LocalMachine), 0, value), ERROR_NO_MORE_ITEMS);
}

}  // namespace
