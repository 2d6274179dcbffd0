/*
 * Runs the settings code of the tray monitor and the Manager against the registry of a test
 * machine. The fixture's helpers plant raw values through the Win32 calls, or read back what the
 * code stored, while the load and save functions do the work in between. Both programs share the
 * values under SettingsKey, so several tests write in the manner of one and read as the other. The
 * autostart entry sits apart under RunKey in HKEY_LOCAL_MACHINE. Two tests also reach beneath the
 * API: one reads the call trace to learn the order of writes, the other swaps the registry store
 * to make a write fail.
 */
#include "common/Settings.h"

#include "TestMachine.h"
#include "services/Registry.h"
#include "vcl/Registry.h"
#include "win32/Kernel.h"
#include "win32/Registry.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    testing_machine::TestMachine tm;

    // RegCreateKeyExA opens the key or creates it when missing, so the helpers work on a fresh
    // machine. It also means that calling a helper built on this one brings the key into being, so
    // none of them can prove a key absent. The caller owns the handle and closes it.
    HKEY key(HKEY root = HKEY_CURRENT_USER, const char* path = SettingsKey)
    {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
        return k;
    }
    void setRaw(const char* name, DWORD type, const void* data, DWORD size, HKEY root = HKEY_CURRENT_USER,
                const char* path = SettingsKey)
    {
        HKEY k = key(root, path);
        // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper,
        // not the test that called it.
        ASSERT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    void setDword(const char* name, DWORD v) { setRaw(name, REG_DWORD, &v, 4); }
    // The size counts the terminating NUL, as REG_SZ data does: "12" is stored as 3 bytes.
    void setString(const char* name, const std::string& s) { setRaw(name, REG_SZ, s.c_str(), s.size() + 1); }
    bool exists(const char* name, HKEY root = HKEY_CURRENT_USER, const char* path = SettingsKey)
    {
        HKEY k = key(root, path);
        // With type, data and size all null the query asks only whether the name is there, so a
        // value of the wrong type counts as existing too.
        const bool found = RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(k);
        return found;
    }
    // Opens the key without creating it, so a missing key fails the expectation. RootKey has to be
    // set first, because OpenKey resolves the path against it.
    std::string stringValue(const char* name, HKEY root = HKEY_CURRENT_USER, const char* path = SettingsKey)
    {
        vcl::TRegistry reg;
        reg.RootKey = root;
        EXPECT_TRUE(reg.OpenKey(path, false));
        return reg.ReadString(name);
    }
};

}  // namespace

// The two functions differ in the remainder: 66519040 bytes are 63 whole megabytes and 458752
// bytes, which totalRamMB makes 64 and megabytes leaves at 63. The last row is 65535 megabytes and
// 6 bytes. Rounding it up would give 65536, which a WORD cannot hold, so the limit has to cover
// the rounded figure as well.
TEST(TotalRam, RoundsUpAboveFiveBytesAndSaturates)
{
    struct Case {
        std::uint64_t bytes;
        WORD total;
        WORD plain;
    } cases[] = {
        {67108864, 64, 64},                      // exactly 64 MB
        {67108869, 64, 64},                      // 5 bytes over: still 64
        {67108870, 65, 64},                      // 6 bytes over: rounds up
        {66519040, 64, 63},                      // 63.4 MB
        {0, 0, 0},
        {24ull << 30, 24576, 24576},             // 24 GB, beyond the 32-bit record
        {64ull << 30, 65535, 65535},             // a 16-bit figure saturates instead of wrapping to 0
        {(65535ull << 20) + 6, 65535, 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(totalRamMB(c.bytes), c.total) << c.bytes;
        EXPECT_EQ(megabytes(c.bytes), c.plain) << c.bytes;
    }
}

// Both loaders get the same empty key and the same arguments, so the defaults the programs have in
// common must agree: 16 and 4 for the target and minimum, 16, 8 and 4 for the menu, 90 for the
// CPU. The directory argument shows up only in the default sound path.
TEST_F(SettingsTest, EmptyKeyGivesEachProgramItsDefaults)
{
    const TraySettings t = loadTraySettings(64, "Z:\\opt\\pelmora");
    EXPECT_EQ(t.cpuCheckOff, 0);
    EXPECT_EQ(t.targetFreeRam, 16);
    EXPECT_EQ(t.minimumFreeRam, 4);
    EXPECT_EQ(t.periodicAmount, 2.0);
    EXPECT_EQ(t.periodMinutes, 3.0);
    EXPECT_EQ(t.cpuThreshold, 90.0);
    EXPECT_EQ(t.menuAmount1, 16.0);
    EXPECT_EQ(t.menuAmount2, 8.0);
    EXPECT_EQ(t.menuAmount3, 4.0);
    EXPECT_EQ(t.clearClipboard, 0);
    EXPECT_EQ(t.levelIcon, 0);
    EXPECT_EQ(t.recoveryState, 1);
    EXPECT_EQ(t.playSound, 0);
    EXPECT_EQ(t.soundFile, "Z:\\opt\\pelmora\\confirmation.wav");

    const ManagerSettings m = loadManagerSettings(64, "Z:\\opt\\pelmora");
    EXPECT_EQ(m.targetFreeRam, 16);
    EXPECT_EQ(m.minimumFreeRam, 4);
    EXPECT_EQ(m.menu1, 16.0);
    EXPECT_EQ(m.menu2, 8.0);
    EXPECT_EQ(m.menu3, 4.0);
    EXPECT_EQ(m.freeCpu, 90.0);
    EXPECT_EQ(m.alwaysOnTop, 0);
    EXPECT_EQ(m.autoStart, 1);  // missing turns autostart on
    EXPECT_EQ(m.music, "Z:\\opt\\pelmora\\confirmation.wav");

    // Loading writes nothing back.
    EXPECT_FALSE(exists("Target Fre RAM"));
    EXPECT_FALSE(exists("Update"));
}

// FreeTime is readable only as an 8-byte binary double, so another type or another length yields
// the default 3.0 in both programs. Each round overwrites the value of the one before, which
// leaves a single bad form in place at a time.
TEST_F(SettingsTest, UnreadableValuesTakeTheirDefaults)
{
    const DWORD dword = 7;
    const BYTE four[4] = {1, 2, 3, 4};
    const BYTE ten[10] = {};
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {"REG_DWORD", REG_DWORD, &dword, 4},
        {"4-byte binary", REG_BINARY, four, 4},
        {"10-byte binary", REG_BINARY, ten, 10},
        {"string", REG_SZ, "5", 2},
    };
    for (const auto& c : cases) {
        setRaw("FreeTime", c.type, c.data, c.size);
        EXPECT_EQ(loadTraySettings(64, "Z:\\x").periodMinutes, 3.0) << c.what;
        EXPECT_EQ(loadManagerSettings(64, "Z:\\x").freeTime, 3.0) << c.what;
    }

    // Integers keep their low 16 bits; an integer stored as a string is unreadable.
    setDword("Target Fre RAM", 70000);
    setString("Minimum Free RAM", "12");
    const TraySettings t = loadTraySettings(64, "Z:\\x");
    // 70000 is 65536 + 4464, so the low 16 bits are 4464. The 4 below is the default, not a part
    // of the stored "12".
    EXPECT_EQ(t.targetFreeRam, 4464);
    EXPECT_EQ(t.minimumFreeRam, 4);
}

// Absence and damage lead to opposite results here. The string "1" looks like an enabled flag, yet
// it is not a DWORD and so reads as off, while no value at all reads as on.
TEST_F(SettingsTest, AutoStartMissingIsOnButUnreadableIsOff)
{
    EXPECT_EQ(loadManagerSettings(64, "Z:\\x").autoStart, 1);
    setString("AutoStart", "1");
    EXPECT_EQ(loadManagerSettings(64, "Z:\\x").autoStart, 0);
    setDword("AutoStart", 0);
    EXPECT_EQ(loadManagerSettings(64, "Z:\\x").autoStart, 0);
}

TEST_F(SettingsTest, EmptyMusicStaysEmptyAndExpandableStringsAreLiteral)
{
    setString("Music", "");
    EXPECT_EQ(loadTraySettings(64, "Z:\\x").soundFile, "");
    const char expand[] = "%WINDIR%\\ding.wav";
    // sizeof counts the NUL of the array. The loader hands back %WINDIR% as stored, so whoever
    // uses the path gets the variable unexpanded.
    setRaw("Music", REG_EXPAND_SZ, expand, sizeof expand);
    EXPECT_EQ(loadManagerSettings(64, "Z:\\x").music, "%WINDIR%\\ding.wav");
}

// Registry value names ignore case, which is what lets the two spellings below meet. The saved
// numbers differ from the defaults for 64, for example 24 against 16 and 50 against 90, so a value
// the tray monitor failed to find would show up as its default.
TEST_F(SettingsTest, ValuesSavedByTheManagerAreFoundByTheTrayMonitor)
{
    ManagerSettings m;
    m.disableCpuDetect = 1;
    m.targetFreeRam = 24;
    m.minimumFreeRam = 16;
    m.freeValue1 = 5;
    m.freeTime = 10;
    m.freeCpu = 50;
    m.menu1 = 32;
    m.menu2 = 16;
    m.menu3 = 8;
    m.autoClearClipboard = 1;
    m.ramIcon = 1;
    m.playSound = 1;
    m.music = "Z:\\sounds\\ding.wav";
    m.autoStart = 0;
    saveManagerSettings(m);

    const TraySettings t = loadTraySettings(64, "Z:\\x");
    EXPECT_EQ(t.cpuCheckOff, 1);  // written "Disable_CPU_Detect", read "Disable_CPU_detect"
    EXPECT_EQ(t.targetFreeRam, 24);
    EXPECT_EQ(t.minimumFreeRam, 16);
    EXPECT_EQ(t.periodicAmount, 5.0);
    EXPECT_EQ(t.periodMinutes, 10.0);
    EXPECT_EQ(t.cpuThreshold, 50.0);
    EXPECT_EQ(t.menuAmount1, 32.0);
    EXPECT_EQ(t.clearClipboard, 1);  // written "AutoClearClipboard", read "AutoclearClipboard"
    EXPECT_EQ(t.levelIcon, 1);
    EXPECT_EQ(t.playSound, 1);
    EXPECT_EQ(t.soundFile, "Z:\\sounds\\ding.wav");
    EXPECT_EQ(t.recoveryState, 1);  // the Manager never writes "Pelmora_Stat"
    EXPECT_FALSE(exists("Pelmora_Stat"));

    // Each kind is stored in its own layout: floats as 8-byte binary doubles, flags as DWORDs.
    vcl::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKey, false));
    EXPECT_EQ(reg.GetDataType("FreeTime"), vcl::TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataSize("FreeTime"), 8);
    EXPECT_EQ(reg.GetDataType("AutoclearClipboard"), vcl::TRegDataType::rdInteger);
    // The path has 18 characters, so 19 bytes are stored with the NUL.
    EXPECT_EQ(reg.GetDataSize("Music"), static_cast<int>(std::strlen("Z:\\sounds\\ding.wav") + 1));
}

// Takes the order from the call trace, since the stored values themselves do not tell it. The
// variable is set before configure() is called, and configure() runs again after it is unset so
// that later tests are not traced.
TEST_F(SettingsTest, TheManagerSavesInItsOrder)
{
    const std::string tracePath = tm.prefix().root().string() + "/trace.log";
    setenv("PELMORA_TRACE", tracePath.c_str(), 1);
    platform::trace::configure();
    saveAutoStartEntry(true, "Z:\\opt\\pelmora");
    saveManagerSettings(loadManagerSettings(64, "Z:\\opt\\pelmora"));
    raiseUpdate();
    unsetenv("PELMORA_TRACE");
    platform::trace::configure();

    std::vector<std::string> written;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match only at the start of the line, so this keeps the lines
        // of RegSetValueExA calls and drops the reads that loading makes.
        if (line.rfind("RegSetValueExA(", 0) != 0)
            continue;
        // The value name is the first quoted text on the line, so it is cut out between the first
        // two quotes.
        const auto open = line.find('"');
        written.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
    }
    // "Pelmora" comes from the autostart entry, "Update" from raiseUpdate, and the fifteen names
    // between from the Manager's save. With "Update" last, a program that sees the flag raised
    // finds the new settings already stored.
    const std::vector<std::string> expected = {
        "Pelmora",   "Disable_CPU_Detect", "Always on Top", "Target Fre RAM", "Minimum Free RAM",
        "FreeValue1", "FreeTime", "FreeCPU", "Menu1", "Menu2", "Menu3", "AutoClearClipboard", "RAMIcon",
        "PlaySound", "Music", "AutoStart", "Update"};
    EXPECT_EQ(written, expected);
}

namespace {

// The real store, refusing writes of one value name as a full disk or a locked file would.
class RefusingStore : public platform::RegistryStore {
public:
    // Keeps only a reference to the inner store, which must outlive this object.
    RefusingStore(platform::RegistryStore& inner, std::string refused) : m_inner(inner), m_refused(std::move(refused)) {}
    KeyId rootKey(platform::Hive h) override { return m_inner.rootKey(h); }
    LONG openKey(KeyId p, std::string_view path, KeyId& k) override { return m_inner.openKey(p, path, k); }
    LONG createKey(KeyId p, std::string_view path, KeyId& k, bool& c) override { return m_inner.createKey(p, path, k, c); }
    LONG deleteKey(KeyId p, std::string_view path) override { return m_inner.deleteKey(p, path); }
    LONG queryValue(KeyId k, std::string_view n, platform::RegValue& v) override { return m_inner.queryValue(k, n, v); }
    LONG setValue(KeyId k, std::string_view n, DWORD t, const BYTE* d, std::size_t s) override
    {
        // The comparison is exact, case included, so the refused name must be spelled as the
        // writer spells it. A refused write never reaches the inner store, so an earlier value of
        // that name would stay as it was.
        return n == m_refused ? ERROR_CANTWRITE : m_inner.setValue(k, n, t, d, s);
    }
    LONG deleteValue(KeyId k, std::string_view n) override { return m_inner.deleteValue(k, n); }
    LONG enumKey(KeyId k, DWORD i, std::string& n) override { return m_inner.enumKey(k, i, n); }
    LONG enumValue(KeyId k, DWORD i, platform::RegValue& v) override { return m_inner.enumValue(k, i, v); }

private:
    platform::RegistryStore& m_inner;
    std::string m_refused;
};

}  // namespace

// The save writes in a fixed order and raises at the first refused write. FreeValue1 comes just
// before FreeTime and FreeCPU just after, so the two show on which side of the failure the save
// stopped.
TEST_F(SettingsTest, AFailedWriteStopsTheSaveThere)
{
    RefusingStore refusing(*tm.machine().registry, "FreeTime");
    auto* real = tm.machine().registry;
    // The machine holds a bare pointer to a local object here, so the real store must be back
    // before the test returns. Loading still works through the wrapper because it refuses writes
    // only.
    tm.machine().registry = &refusing;
    try {
        saveManagerSettings(loadManagerSettings(64, "Z:\\x"));
        ADD_FAILURE() << "the save did not raise";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'FreeTime'");
    }
    tm.machine().registry = real;
    EXPECT_TRUE(exists("FreeValue1"));   // before the failure: written
    EXPECT_FALSE(exists("FreeCPU"));     // after it: not
    EXPECT_FALSE(exists("AutoStart"));
}

// Switching on stores the directory with \Pelmora.exe appended, and switching off deletes the
// value. The last step writes a different directory, which shows that saving takes the path it is
// given.
TEST_F(SettingsTest, AutoStartEntryFollowsTheFlag)
{
    const char* run = RunKey;
    syncAutoStartEntry(true, "Z:\\opt\\pelmora");
    EXPECT_EQ(stringValue("Pelmora", HKEY_LOCAL_MACHINE, run), "Z:\\opt\\pelmora\\Pelmora.exe");
    syncAutoStartEntry(false, "Z:\\opt\\pelmora");
    EXPECT_FALSE(exists("Pelmora", HKEY_LOCAL_MACHINE, run));
    syncAutoStartEntry(false, "Z:\\opt\\pelmora");  // deleting a missing entry is not an error
    saveAutoStartEntry(true, "Z:\\elsewhere");
    EXPECT_EQ(stringValue("Pelmora", HKEY_LOCAL_MACHINE, run), "Z:\\elsewhere\\Pelmora.exe");
}

TEST_F(SettingsTest, LoadingDoesNotCreateAMissingRunKeyButSavingDoes)
{
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, RunKey), ERROR_SUCCESS);
    syncAutoStartEntry(true, "Z:\\x");
    HKEY k = nullptr;
    // Opened directly because exists() would create the key it is asked about. In the last check
    // that does no harm: the key might come from the helper, but the value can come only from the
    // save.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, RunKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    saveAutoStartEntry(true, "Z:\\x");
    EXPECT_TRUE(exists("Pelmora", HKEY_LOCAL_MACHINE, RunKey));
}

// Only a readable DWORD 0 means there is nothing to reload. A missing value or the string "0"
// counts as raised, so damage costs one needless reload and not a missed change.
TEST_F(SettingsTest, UpdateMissingOrDamagedAsksForAReload)
{
    EXPECT_TRUE(pollUpdate());  // a new installation reloads once
    clearUpdate();
    EXPECT_FALSE(pollUpdate());
    raiseUpdate();
    EXPECT_TRUE(pollUpdate());
    setString("Update", "0");
    EXPECT_TRUE(pollUpdate());
    setDword("Update", 0);
    EXPECT_FALSE(pollUpdate());
}

// The recorded folder is the current directory of the process in Windows form, and each call
// replaces what was stored, whatever it was.
TEST_F(SettingsTest, InstallDirFollowsTheProgramStartedLast)
{
    const auto cwd = std::filesystem::current_path();
    const std::string here = tm.prefix().toWindowsPath(cwd);
    EXPECT_EQ(recordInstallDir(), here);
    EXPECT_EQ(stringValue("CurrentDir"), here);

    // A build folder recorded first, then the installed program starts: the install folder wins.
    setString("CurrentDir", "Z:\\home\\user\\pelmora\\build\\bin");
    EXPECT_EQ(recordInstallDir(), here);
    EXPECT_EQ(stringValue("CurrentDir"), here);

    // Started from one real folder, then from another: the second is recorded.
    const auto first = tm.prefix().root() / "first";
    const auto second = tm.prefix().root() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::filesystem::current_path(first);
    EXPECT_EQ(recordInstallDir(), tm.prefix().toWindowsPath(first));
    std::filesystem::current_path(second);
    EXPECT_EQ(recordInstallDir(), tm.prefix().toWindowsPath(second));
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. The stored value still names the second folder, since only recordInstallDir changes
    // it.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(stringValue("CurrentDir"), tm.prefix().toWindowsPath(second));
}

// The DWORD is neither returned nor left in place: the call replaces it with a string, which the
// helper can then read.
TEST_F(SettingsTest, InstallDirOfAnotherTypeIsTreatedAsMissing)
{
    setDword("CurrentDir", 42);
    const std::string here = tm.prefix().toWindowsPath(std::filesystem::current_path());
    EXPECT_EQ(recordInstallDir(), here);
    EXPECT_EQ(stringValue("CurrentDir"), here);
}

// 0 is written first because a missing value already loads as 1, so a write that got lost would be
// noticed.
TEST_F(SettingsTest, RecoveryStateIsWrittenAsAFlag)
{
    writeRecoveryState(0);
    EXPECT_EQ(loadTraySettings(64, "Z:\\x").recoveryState, 0);
    writeRecoveryState(1);
    EXPECT_EQ(loadTraySettings(64, "Z:\\x").recoveryState, 1);
}
