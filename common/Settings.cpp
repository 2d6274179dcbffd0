/*
 * Moves settings between the registry and plain structs, tolerant when reading and strict when
 * writing. On a load, a Loader looks each value up in the Values table; the read helpers turn a
 * missing or unreadable value into an empty optional, and the table's rule for the calling program
 * fills the gap. Saves take their names from the same table and let write errors reach the caller.
 * Nothing is cached between calls, so one program sees the other's changes only by reading the
 * registry again, prompted by the Update flag.
 */
#include "common/Settings.h"

#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "win32/Kernel.h"

#include <algorithm>

namespace settings {

// The contract with both programs. Where a program spells a name differently for reading and writing,
// both spellings stand here; registry names compare without regard to case, so both name one value.
const std::array<ValueInfo, 18> Values = {{
    {Value::CurrentDir, "CurrentDir", "CurrentDir", Kind::String, Fallback::None, Fallback::None},
    {Value::DisableCpuDetect, "Disable_CPU_detect", "Disable_CPU_Detect", Kind::Flag, Fallback::Zero,
     Fallback::Zero},
    {Value::AlwaysOnTop, "Always on Top", "Always on Top", Kind::Flag, Fallback::Zero, Fallback::None},
    {Value::TargetFreeRam, "Target Fre RAM", "Target Fre RAM", Kind::Integer, Fallback::QuarterRam,
     Fallback::QuarterRam},
    {Value::MinimumFreeRam, "Minimum Free RAM", "Minimum Free RAM", Kind::Integer, Fallback::SixteenthRam,
     Fallback::SixteenthRam},
    {Value::FreeValue1, "FreeValue1", "FreeValue1", Kind::Float, Fallback::Two, Fallback::Two},
    {Value::FreeTime, "FreeTime", "FreeTime", Kind::Float, Fallback::Three, Fallback::Three},
    {Value::FreeCpu, "FreeCPU", "FreeCPU", Kind::Float, Fallback::Ninety, Fallback::Ninety},
    {Value::Menu1, "Menu1", "Menu1", Kind::Float, Fallback::QuarterRam, Fallback::QuarterRam},
    {Value::Menu2, "Menu2", "Menu2", Kind::Float, Fallback::EighthRam, Fallback::EighthRam},
    {Value::Menu3, "Menu3", "Menu3", Kind::Float, Fallback::SixteenthRam, Fallback::SixteenthRam},
    {Value::AutoClearClipboard, "AutoclearClipboard", "AutoClearClipboard", Kind::Flag, Fallback::Zero,
     Fallback::Zero},
    {Value::RamIcon, "RAMIcon", "RAMIcon", Kind::Flag, Fallback::Zero, Fallback::Zero},
    {Value::PelmoraStat, "Pelmora_Stat", "Pelmora_Stat", Kind::Flag, Fallback::None, Fallback::One},
    {Value::PlaySound, "PlaySound", "PlaySound", Kind::Flag, Fallback::Zero, Fallback::Zero},
    {Value::Music, "Music", "Music", Kind::String, Fallback::SoundFile, Fallback::SoundFile},
    {Value::AutoStart, "AutoStart", "AutoStart", Kind::Flag, Fallback::OneWhenMissingZeroWhenUnreadable,
     Fallback::None},
    {Value::Update, "Update", "Update", Kind::Integer, Fallback::None, Fallback::Reload},
}};

// Indexes the table by the enumerator's number without comparing ValueInfo::value, so the rows of
// Values must stay in the order of enum Value. A row out of place would silently give one setting
// another's name and defaults.
const ValueInfo& info(Value v)
{
    return Values[static_cast<std::size_t>(v)];
}

std::optional<std::int32_t> readInteger(vcl::TRegistry& reg, const char* name)
{
    // The try covers the existence check as well as the read, so a failure in either ends in the
    // same empty result as a missing value. Callers that must tell the two apart have to call
    // ValueExists themselves.
    try {
        if (reg.ValueExists(name))
            return reg.ReadInteger(name);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<double> readFloat(vcl::TRegistry& reg, const char* name)
{
    // A value of the wrong type passes ValueExists and then raises in ReadFloat; the catch turns
    // that into an empty result.
    try {
        if (reg.ValueExists(name))
            return reg.ReadFloat(name);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> readString(vcl::TRegistry& reg, const char* name)
{
    // An empty string that was read successfully is still a result, distinct from nullopt, so it
    // does not trigger the fallback.
    try {
        if (reg.ValueExists(name))
            return reg.ReadString(name);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

WORD megabytes(std::uint64_t bytes)
{
    // The cap is applied in 64 bits, before the cast: 64 GB gives 65536, which a bare cast to WORD
    // would turn into 0.
    return static_cast<WORD>(std::min<std::uint64_t>(bytes >> 20, 0xFFFF));
}

WORD totalRamMB(std::uint64_t totalBytes)
{
    std::uint64_t mb = totalBytes >> 20;
    // Rounds up where megabytes() rounds down. For 0x1FFF0000 bytes the shift gives 511 and the
    // low 20 bits are 0xF0000, so the total is 512 and QuarterRam becomes 128 instead of 127.
    if ((totalBytes & 0xFFFFF) > 5)
        ++mb;
    return static_cast<WORD>(std::min<std::uint64_t>(mb, 0xFFFF));
}

namespace {

// A key that cannot be opened is not reported here: every read from it then fails (and takes its
// default) and every write raises "Failed to set data for '...'", naming the value.
void openSettingsKey(vcl::TRegistry& reg)
{
    // No root is set here, so the key opens under TRegistry's default, HKEY_CURRENT_USER.
    reg.OpenKey(SettingsKey, true);
}

std::string currentDirectory()
{
    char buffer[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    // On success n leaves out the terminating NUL. When the buffer is too small, n is the size
    // needed and the buffer does not hold the path, so that case counts as a failure, like 0.
    if (n == 0 || n >= sizeof buffer)
        return {};
    return std::string(buffer, n);
}

// Serves both integer and float values. The memory rules shift before converting, so a total of
// 511 gives 127 for QuarterRam, not 127.75.
double fallbackNumber(Fallback rule, WORD totalRam)
{
    switch (rule) {
    case Fallback::One: return 1;
    case Fallback::QuarterRam: return totalRam >> 2;
    case Fallback::EighthRam: return totalRam >> 3;
    case Fallback::SixteenthRam: return totalRam >> 4;
    case Fallback::Two: return 2.0;
    case Fallback::Three: return 3.0;
    case Fallback::Ninety: return 90.0;
    // Covers Zero and also the rules that have no number, such as None and SoundFile.
    default: return 0;
    }
}

// One value under a program's fallback rule: integers keep their low 16 bits.
struct Loader {
    // The registry and the folder are held by reference, so a Loader must not outlive the load
    // function that builds it.
    vcl::TRegistry& reg;
    WORD totalRam;
    const std::string& installDir;
    bool tray;

    // Picks the table column of the loading program: Pelmora_Stat, for example, has One for the
    // tray and None for the Manager.
    Fallback rule(Value v) const { return tray ? info(v).tray : info(v).manager; }

    WORD word(Value v) const
    {
        // Only the low 16 bits survive the cast: a stored 65536 loads as 0, and -1 as 65535. No
        // range check follows.
        if (auto n = readInteger(reg, info(v).readName))
            return static_cast<WORD>(*n);
        return static_cast<WORD>(fallbackNumber(rule(v), totalRam));
    }
    double number(Value v) const
    {
        if (auto d = readFloat(reg, info(v).readName))
            return *d;
        return fallbackNumber(rule(v), totalRam);
    }
    std::string text(Value v) const
    {
        if (auto s = readString(reg, info(v).readName))
            return *s;
        // Does not consult rule(): whatever value is asked for, the fallback is the sound file,
        // which fits Music, the one value loaded through here.
        return installDir + SoundFileName;
    }
};

}  // namespace

std::string recordInstallDir()
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    const char* name = info(Value::CurrentDir).readName;
    const std::optional<std::string> recorded = readString(reg, name);
    // Every start records where this program runs from, so the program started last names the
    // install folder: a build folder run once before an install, or an install that moved, is never
    // started again from the menu or at log-on. A value damaged into another type is healed the same
    // way. Only when this program cannot tell its own folder is the recorded one kept.
    std::string dir = currentDirectory();
    if (dir.empty() && recorded)
        return *recorded;
    // An empty optional differs from any string, so a missing or unreadable value is written too.
    // The comparison is exact, so a path differing only in case is rewritten.
    if (dir != recorded)
        reg.WriteString(name, dir);
    return dir;
}

TraySettings loadTraySettings(WORD totalRam, const std::string& installDir)
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    // The last argument selects the tray column of the table; loadManagerSettings passes false for
    // the other one.
    const Loader load{reg, totalRam, installDir, true};
    TraySettings s;
    s.cpuCheckOff = load.word(Value::DisableCpuDetect);
    s.targetFreeRam = load.word(Value::TargetFreeRam);
    s.minimumFreeRam = load.word(Value::MinimumFreeRam);
    s.periodicAmount = load.number(Value::FreeValue1);
    s.periodMinutes = load.number(Value::FreeTime);
    s.cpuThreshold = load.number(Value::FreeCpu);
    s.menuAmount1 = load.number(Value::Menu1);
    s.menuAmount2 = load.number(Value::Menu2);
    s.menuAmount3 = load.number(Value::Menu3);
    s.clearClipboard = load.word(Value::AutoClearClipboard);
    s.levelIcon = load.word(Value::RamIcon);
    // Loaded by the tray only. It comes out as 1 until a value has been stored, so a 0 holds only
    // after writeRecoveryState has written it.
    s.recoveryState = load.word(Value::PelmoraStat);
    s.playSound = load.word(Value::PlaySound);
    s.soundFile = load.text(Value::Music);
    return s;
}

ManagerSettings loadManagerSettings(WORD totalRam, const std::string& installDir)
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    const Loader load{reg, totalRam, installDir, false};
    ManagerSettings s;
    s.disableCpuDetect = load.word(Value::DisableCpuDetect);
    s.alwaysOnTop = load.word(Value::AlwaysOnTop);
    s.targetFreeRam = load.word(Value::TargetFreeRam);
    s.minimumFreeRam = load.word(Value::MinimumFreeRam);
    s.freeValue1 = load.number(Value::FreeValue1);
    s.freeTime = load.number(Value::FreeTime);
    s.freeCpu = load.number(Value::FreeCpu);
    s.menu1 = load.number(Value::Menu1);
    s.menu2 = load.number(Value::Menu2);
    s.menu3 = load.number(Value::Menu3);
    s.autoClearClipboard = load.word(Value::AutoClearClipboard);
    s.ramIcon = load.word(Value::RamIcon);
    s.playSound = load.word(Value::PlaySound);
    s.music = load.text(Value::Music);
    // Missing turns autostart on; a value that is there but unreadable turns it off.
    const char* autoStart = info(Value::AutoStart).readName;
    // Bypasses Loader because readInteger gives the same empty result for a missing value and an
    // unreadable one, and here they lead to opposite settings.
    if (!reg.ValueExists(autoStart))
        s.autoStart = 1;
    else
        s.autoStart = static_cast<WORD>(readInteger(reg, autoStart).value_or(0));
    return s;
}

void saveManagerSettings(const ManagerSettings& s)
{
    // CurrentDir, Pelmora_Stat and Update are not written here, so a save leaves the tray's
    // recovery state alone and requests no reload. That takes a separate raiseUpdate, which
    // belongs after the save: raised earlier, it could make the tray load a mix of old and new
    // values.
    vcl::TRegistry reg;
    openSettingsKey(reg);
    auto flag = [&](Value v, WORD on) { reg.WriteInteger(info(v).writeName, on); };
    auto number = [&](Value v, double d) { reg.WriteFloat(info(v).writeName, d); };
    flag(Value::DisableCpuDetect, s.disableCpuDetect);
    flag(Value::AlwaysOnTop, s.alwaysOnTop);
    // A WORD widens to 0..65535, which Loader::word reads back unchanged.
    reg.WriteInteger(info(Value::TargetFreeRam).writeName, s.targetFreeRam);
    reg.WriteInteger(info(Value::MinimumFreeRam).writeName, s.minimumFreeRam);
    number(Value::FreeValue1, s.freeValue1);
    number(Value::FreeTime, s.freeTime);
    number(Value::FreeCpu, s.freeCpu);
    number(Value::Menu1, s.menu1);
    number(Value::Menu2, s.menu2);
    number(Value::Menu3, s.menu3);
    flag(Value::AutoClearClipboard, s.autoClearClipboard);
    flag(Value::RamIcon, s.ramIcon);
    flag(Value::PlaySound, s.playSound);
    reg.WriteString(info(Value::Music).writeName, s.music);
    flag(Value::AutoStart, s.autoStart);
}

namespace {

void applyAutoStart(vcl::TRegistry& reg, bool on, const std::string& installDir)
{
    // The path is rebuilt from installDir on each call, so an entry left by an earlier install
    // folder is overwritten.
    if (on)
        reg.WriteString(RunValue, installDir + TrayProgramName);
    else
        reg.DeleteValue(RunValue);
}

}  // namespace

void syncAutoStartEntry(bool on, const std::string& installDir)
{
    vcl::TRegistry reg;
    // The root has to be set before OpenKey, which resolves RunKey against it; the default root
    // would lead to the per-user Run key.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    if (reg.OpenKey(RunKey, false))
        applyAutoStart(reg, on, installDir);
}

void saveAutoStartEntry(bool on, const std::string& installDir)
{
    vcl::TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    reg.OpenKey(RunKey, true);
    applyAutoStart(reg, on, installDir);
}

bool pollUpdate()
{
    vcl::TRegistry reg;
    // Polling leaves the flag as it is, so each poll keeps answering true until clearUpdate writes
    // 0. The 100 stands in for a missing or unreadable value and only has to be nonzero.
    openSettingsKey(reg);
    // Missing or not an integer counts as a request, so a damaged flag heals on the same tick.
    return readInteger(reg, info(Value::Update).readName).value_or(100) != 0;
}

void clearUpdate()
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    reg.WriteInteger(info(Value::Update).writeName, 0);
}

void raiseUpdate()
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    // A flag, not a counter: raising it twice before a poll still asks for one reload.
    reg.WriteInteger(info(Value::Update).writeName, 1);
}

void writeRecoveryState(WORD state)
{
    vcl::TRegistry reg;
    openSettingsKey(reg);
    // Writes this one value and leaves Update alone, so the call itself does not ask for a reload.
    reg.WriteInteger(info(Value::PelmoraStat).writeName, state);
}

}  // namespace settings
