// TRegistry: the typed readers on a table of stored values, the writers' byte layouts, and the one open
// key that a failed OpenKey leaves in place.
#include "Machine.h"
#include "host/Provision.h"
#include "host/Registry.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "win32/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <variant>

namespace fs = std::filesystem;
using vcl::TRegDataType;
using vcl::TRegistry;

namespace {

// Checks a registry wrapper class from two sides: values planted through the raw Reg* calls are
// read back through the class, and values written through the class are fetched raw and compared
// byte for byte. The fixture gives each test its own database in a temporary directory and
// installs it as the machine's registry, which both sides then reach. Its store() and stored()
// helpers work on the same HKEY_CURRENT_USER key that most tests open through the class. Later
// tests cover key handling: relative and rooted paths, failed opens, closing and refused writes.
std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Gives the in-memory form of the double, so on a little-endian machine 3.0 (0x4008000000000000)
// becomes 00 00 00 00 00 00 08 40.
std::vector<BYTE> doubleBytes(double d)
{
    std::vector<BYTE> out(8);
    std::memcpy(out.data(), &d, 8);
    return out;
}

class TRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to the literal.
        char pattern[] = "/tmp/pelmora-tregistry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string error;
        m_store = platform::host::SqliteRegistry::open(m_dir / "registry.db", error);
        ASSERT_TRUE(m_store) << error;
        // Runs on a database that has just been created. No test writes the FS Templates keys that
        // AFailedOpenKeepsTheOpenKey reads, so they have to be in place before the test body
        // starts.
        platform::host::provisionRegistry(*m_store);
        platform::Machine m;
        // The machine gets a plain pointer while m_store keeps ownership, so the store has to
        // outlive its installation.
        m.registry = m_store.get();
        platform::installMachine(m);
    }
    void TearDown() override
    {
        // Order matters: the machine lets go of the pointer first, then the store is destroyed,
        // and only then is the directory holding its database removed.
        platform::installMachine(platform::Machine{});
        m_store.reset();
        fs::remove_all(m_dir);
    }

    // Stores a value under HKEY_CURRENT_USER "Software\Pelmora" exactly as given.
    void store(const std::string& name, DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        // Opens the key if it already exists, so a test can call this repeatedly; storing the same
        // name again replaces the type and data.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The size is passed as it is and no terminator is added, which lets a case plant
        // malformed text such as "abc" without its NUL.
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The value as stored: type and bytes.
    std::pair<DWORD, std::vector<BYTE>> stored(const std::string& name)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_READ, &key), ERROR_SUCCESS);
        // Room for 64 bytes, enough for the short values used here. The size goes in as the
        // capacity and comes back as the stored length, to which the vector is then cut; a longer
        // value would fail the query check.
        std::vector<BYTE> data(64);
        DWORD type = REG_NONE, size = static_cast<DWORD>(data.size());
        EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        RegCloseKey(key);
        data.resize(size);
        return {type, data};
    }

    fs::path m_dir;
    std::unique_ptr<platform::host::SqliteRegistry> m_store;
};

enum class Reader { Integer, Float, String, Binary4 };
using Expected = std::variant<int, double, std::string, std::vector<BYTE>>;
// A type of its own, so that an expected error message cannot be mistaken for an expected string
// result.
struct Raise {
    std::string message;
};

// One row of the reader table. The outer variant says whether the call returns or raises, and the
// inner one holds the returned value in the type that reader yields.
struct ReadCase {
    const char* what;
    DWORD type;  // REG_NONE with no data: the value is missing
    std::vector<BYTE> data;
    Reader reader;
    std::variant<Expected, Raise> result;
};

// What each reader makes of what is stored.
TEST_F(TRegistryTest, ReadersAcceptOnlyTheirOwnTypeAndSize)
{
    const std::vector<BYTE> none;
    const Raise failed{"Failed to get data for 'Value'"}, invalid{"Invalid data type for 'Value'"};
    using Bytes = std::vector<BYTE>;
    // Size mismatches do not all raise the same message: 8 bytes for an integer or 10 for a float
    // give "Failed to get data", while 4 bytes for a float or 5 for the 4-byte binary buffer give
    // "Invalid data type". Missing values differ too: numbers raise, a string reads as "", and
    // binary returns 0. The string_view lengths are explicit because a plain literal would end at
    // its first NUL; "C:\x.wav" is 8 characters plus the NUL, hence 9.
    const ReadCase cases[] = {
        {"integer", REG_DWORD, {0x70, 0x11, 0x01, 0x00}, Reader::Integer, Expected{70000}},
        {"negative integer", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, Reader::Integer, Expected{-1}},
        {"integer of 8 bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, Reader::Integer, failed},
        {"integer stored as binary", REG_BINARY, {1, 0, 0, 0}, Reader::Integer, invalid},
        {"integer stored as text", REG_SZ, bytes(std::string_view("1\0", 2)), Reader::Integer, invalid},
        {"missing integer", REG_NONE, none, Reader::Integer, failed},

        {"float", REG_BINARY, doubleBytes(3.0), Reader::Float, Expected{3.0}},
        {"float stored as integer", REG_DWORD, {3, 0, 0, 0}, Reader::Float, invalid},
        {"float of 4 bytes", REG_BINARY, {0, 0, 0x40, 0x40}, Reader::Float, invalid},
        {"float of 10 bytes", REG_BINARY, Bytes(10, 0), Reader::Float, failed},
        {"missing float", REG_NONE, none, Reader::Float, failed},

        {"string", REG_SZ, bytes(std::string_view("C:\\x.wav\0", 9)), Reader::String, Expected{"C:\\x.wav"}},
        {"expandable string, taken literally", REG_EXPAND_SZ, bytes(std::string_view("%WINDIR%\\a\0", 11)),
         Reader::String, Expected{"%WINDIR%\\a"}},
        {"empty string", REG_SZ, bytes(std::string_view("\0", 1)), Reader::String, Expected{""}},
        {"string of size 0", REG_SZ, none, Reader::String, Expected{""}},
        {"string with a NUL inside", REG_SZ, bytes(std::string_view("ab\0cd\0", 6)), Reader::String,
         Expected{"ab"}},
        {"string without its NUL", REG_SZ, bytes("abc"), Reader::String, Expected{"abc"}},
        {"string stored as integer", REG_DWORD, {1, 0, 0, 0}, Reader::String, invalid},
        {"missing string", REG_NONE, none, Reader::String, Expected{""}},

        {"binary of 4 bytes", REG_BINARY, {1, 2, 3, 4}, Reader::Binary4, Expected{Bytes{1, 2, 3, 4}}},
        {"binary of 2 bytes", REG_BINARY, {1, 2}, Reader::Binary4, Expected{Bytes{1, 2, 0xbd, 0xbd}}},
        {"binary of an unknown type", 0x77, {9}, Reader::Binary4, Expected{Bytes{9, 0xbd, 0xbd, 0xbd}}},
        {"binary of 5 bytes", REG_BINARY, {1, 2, 3, 4, 5}, Reader::Binary4, invalid},
        {"binary stored as integer", REG_DWORD, {1, 0, 0, 0}, Reader::Binary4, invalid},
        {"binary stored as text", REG_SZ, bytes(std::string_view("a\0", 2)), Reader::Binary4, invalid},
        {"missing binary", REG_NONE, none, Reader::Binary4, Expected{Bytes{0xbd, 0xbd, 0xbd, 0xbd}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share the name "Value", so what the previous row stored has to be removed
        // before this one can count as missing. The key is created if needed, since the open below
        // does not create it.
        if (c.type == REG_NONE) {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", true));
            reg.DeleteValue("Value");
        } else {
            store("Value", c.type, c.data);
        }

        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", false));
        // The call is wrapped, not made here, so that the same reader can run plainly or inside
        // the try block below.
        std::function<Expected()> read;
        switch (c.reader) {
        case Reader::Integer: read = [&] { return Expected{reg.ReadInteger("Value")}; }; break;
        case Reader::Float: read = [&] { return Expected{reg.ReadFloat("Value")}; }; break;
        case Reader::String: read = [&] { return Expected{reg.ReadString("Value")}; }; break;
        case Reader::Binary4:
            read = [&] {
                // The 0xbd filler shows which bytes the reader left alone: a stored {1, 2} must
                // return 2 and leave {1, 2, 0xbd, 0xbd}.
                std::vector<BYTE> buffer(4, 0xbd);
                const int size = reg.ReadBinaryData("Value", buffer.data(), 4);
                EXPECT_EQ(size, c.type == REG_NONE ? 0 : static_cast<int>(c.data.size()));
                return Expected{buffer};
            };
            break;
        }
        if (const auto* expected = std::get_if<Expected>(&c.result)) {
            // Variants are equal only if they hold the same alternative, so this checks the
            // result's type as well as its value.
            EXPECT_EQ(read(), *expected);
        } else {
            try {
                read();
                ADD_FAILURE() << "no exception";
            } catch (const vcl::Exception& e) {
                EXPECT_EQ(e.Message(), std::get<Raise>(c.result).message);
            }
        }
    }
}

// Reads back with stored() instead of the class's own readers, so a mistake shared by a writer and
// its reader would still show.
TEST_F(TRegistryTest, WritersStoreTheLayoutsBothProgramsRead)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", true));
    reg.WriteInteger("Target Fre RAM", 70000);
    reg.WriteInteger("Neg", -2);
    reg.WriteFloat("FreeTime", 3.0);
    reg.WriteString("Music", "Z:\\a.wav");
    reg.WriteString("Empty", "");
    reg.WriteExpandString("Path", "%X%");
    const BYTE four[4] = {0xA5, 0x02, 0, 0};
    reg.WriteBinaryData("NameCache", four, 4);

    // 70000 is 0x00011170, stored low byte first as 70 11 01 00.
    EXPECT_EQ(stored("Target Fre RAM"), std::make_pair(REG_DWORD, std::vector<BYTE>{0x70, 0x11, 0x01, 0x00}));
    EXPECT_EQ(stored("Neg"), std::make_pair(REG_DWORD, std::vector<BYTE>{0xfe, 0xff, 0xff, 0xff}));
    EXPECT_EQ(stored("FreeTime"), std::make_pair(REG_BINARY, std::vector<BYTE>{0, 0, 0, 0, 0, 0, 8, 0x40}));
    // The terminator counts in the stored size: 8 characters and the NUL make 9 bytes. By the same
    // rule the empty string below is stored as one zero byte, not as no data.
    EXPECT_EQ(stored("Music"), std::make_pair(REG_SZ, bytes(std::string_view("Z:\\a.wav\0", 9))));
    EXPECT_EQ(stored("Empty"), std::make_pair(REG_SZ, std::vector<BYTE>{0}));
    EXPECT_EQ(stored("Path"), std::make_pair(REG_EXPAND_SZ, bytes(std::string_view("%X%\0", 4))));
    EXPECT_EQ(stored("NameCache"), std::make_pair(REG_BINARY, std::vector<BYTE>{0xA5, 0x02, 0, 0}));

    // Written under one spelling, read under another.
    reg.WriteInteger("AutoClearClipboard", 1);
    EXPECT_EQ(reg.ReadInteger("AutoclearClipboard"), 1);
    EXPECT_TRUE(reg.ValueExists("AUTOCLEARCLIPBOARD"));
}

TEST_F(TRegistryTest, ValueInformation)
{
    store("Int", REG_DWORD, {1, 0, 0, 0});
    store("Text", REG_EXPAND_SZ, {'a', 0});
    store("Odd", 0x77, {1, 2, 3});
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", false));
    EXPECT_EQ(reg.GetDataType("Int"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("Text"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.GetDataType("Odd"), TRegDataType::rdUnknown);
    // A missing value and one of an unrecognized type both report rdUnknown; the size tells them
    // apart, -1 against 3 below.
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_EQ(reg.GetDataSize("Odd"), 3);
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_TRUE(reg.ValueExists("int"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    // Names match whatever their case, so "INT" removes "Int" and the second delete finds nothing.
    EXPECT_TRUE(reg.DeleteValue("INT"));
    EXPECT_FALSE(reg.DeleteValue("Int"));
}

TEST_F(TRegistryTest, AFailedOpenKeepsTheOpenKey)
{
    TRegistry reg;
    // The other tests leave RootKey alone and still find what store() put under HKEY_CURRENT_USER;
    // the templates live under the local machine root.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates", false));
    const HKEY templates = reg.CurrentKey();

    // No "Pelmora" template yet: the open fails and the template key stays open.
    EXPECT_FALSE(reg.OpenKey("Pelmora", false));
    EXPECT_EQ(reg.CurrentKey(), templates);
    EXPECT_EQ(reg.CurrentPath(), "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates");
    // An empty value name reads the key's default value. Getting "Desktop" shows that the kept
    // handle still works, beyond merely comparing equal.
    EXPECT_EQ(reg.ReadString(""), "Desktop");

    // An empty name opens the same key again; a relative name goes below the open key.
    ASSERT_TRUE(reg.OpenKey("", false));
    EXPECT_EQ(reg.ReadString(""), "Desktop");
    ASSERT_TRUE(reg.OpenKey("Server", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates\\Server");
    BYTE cache[4] = {};
    EXPECT_EQ(reg.ReadBinaryData("NameCache", cache, 4), 4);
    // The first two bytes form a little-endian number: 0xA9 + 0x0A * 256 = 169 + 2560 = 2729.
    EXPECT_EQ(cache[0] | cache[1] << 8, 2729);

    // A leading '\' starts again at the root.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    // Neither level has to exist beforehand: with creation allowed, one call makes "New" and
    // "Deeper" below the open Run key.
    ASSERT_TRUE(reg.OpenKey("New\\Deeper", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\New\\Deeper");
}

TEST_F(TRegistryTest, TheKeyIsClosedWithTheObject)
{
    // Declared outside the block so that the handle's value is still at hand after the object is
    // gone.
    HKEY key;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", true));
        key = reg.CurrentKey();
        ASSERT_NE(key, nullptr);
        reg.CloseKey();
        EXPECT_EQ(reg.CurrentKey(), nullptr);
        EXPECT_EQ(reg.CurrentPath(), "");
        // Opened again after the explicit CloseKey, so that the destructor has an open key to
        // close.
        ASSERT_TRUE(reg.OpenKey("Software\\Pelmora", true));
        key = reg.CurrentKey();
    }
    // Closing the saved handle has to fail here; success would mean the destructor had left it
    // open.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(TRegistryTest, RefusedWritesRaiseNamingTheValue)
{
    TRegistry reg;
    try {
        reg.WriteInteger("Update", 1);  // no key open
        ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'Update'");
    }
    // The same object goes on after the failed write. This open succeeds but leaves Access at
    // KEY_READ, so the next write is refused although a key is open, and it raises the same
    // message as having no key.
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software"));
    EXPECT_EQ(reg.Access, KEY_READ);
    try {
        reg.WriteString("Music", "x");
        ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'Music'");
    }
}

}  // namespace
