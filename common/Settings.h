// The settings both programs share under HKEY_CURRENT_USER "Software\Pelmora": every value's names,
// kind and defaults in one table, the reading rules per kind, the install folder, the machine's memory
// in megabytes, the autostart entry and the "Update" reload handshake.
#pragma once

#include "win32/WinTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {
class TRegistry;
}

namespace settings {

inline constexpr char SettingsKey[] = "Software\\Pelmora";
inline constexpr char RunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char RunValue[] = "Pelmora";
inline constexpr char SoundFileName[] = "\\confirmation.wav";
inline constexpr char TrayProgramName[] = "\\Pelmora.exe";
inline constexpr char ManagerProgramName[] = "\\Manager.exe";

enum class Kind { Integer, Flag, Float, String };

// How a program fills a value that is missing or unreadable. The memory rules divide TotalRamMB by
// shifting, which rounds down.
enum class Fallback {
    None,          // the program does not read the value
    Zero,
    One,
    QuarterRam,    // TotalRamMB >> 2
    EighthRam,     // TotalRamMB >> 3
    SixteenthRam,  // TotalRamMB >> 4
    Two,
    Three,
    Ninety,
    SoundFile,     // InstallDir + "\confirmation.wav"
    OneWhenMissingZeroWhenUnreadable,
    Reload,        // "Update": missing or unreadable counts as set
};

enum class Value {
    CurrentDir,
    DisableCpuDetect,
    AlwaysOnTop,
    TargetFreeRam,
    MinimumFreeRam,
    FreeValue1,
    FreeTime,
    FreeCpu,
    Menu1,
    Menu2,
    Menu3,
    AutoClearClipboard,
    RamIcon,
    PelmoraStat,
    PlaySound,
    Music,
    AutoStart,
    Update,
};

struct ValueInfo {
    Value value;
    const char* readName;   // the spelling both programs read with
    const char* writeName;  // the spelling its writer uses (names compare without case)
    Kind kind;
    Fallback manager;
    Fallback tray;
};

// In the order of the table the programs load and save by.
extern const std::array<ValueInfo, 18> Values;
const ValueInfo& info(Value v);

// The reading rules. Each gives nothing when the value is missing or unreadable and never raises:
// integers and flags must be REG_DWORD (4 bytes); floats REG_BINARY of exactly 8 bytes; strings REG_SZ or
// REG_EXPAND_SZ (taken literally, up to the first NUL; size 0 reads as "").
std::optional<std::int32_t> readInteger(vcl::TRegistry& reg, const char* name);
std::optional<double> readFloat(vcl::TRegistry& reg, const char* name);
std::optional<std::string> readString(vcl::TRegistry& reg, const char* name);

// Megabytes of a byte count for the 16-bit figures the programs keep: shifted right by 20, saturating at
// 65535 rather than wrapping (a wrapped total could read as 0 and be divided by).
WORD megabytes(std::uint64_t bytes);
// Total memory in whole megabytes: shifted right by 20, plus 1 when the low 20 bits exceed 5;
// saturating at 65535.
WORD totalRamMB(std::uint64_t totalBytes);

// Both programs' first step: open the settings key (creating it) and record the process's current
// directory (Windows form; the program's own folder) as "CurrentDir" unless it already holds exactly
// that string, so the program started last names the install folder. The recorded value is kept only
// when the current directory cannot be read. Raises vcl::Exception when the value cannot be written.
std::string recordInstallDir();

// The tray monitor's settings as its ReadData loads them (16-bit fields keep the low 16 bits).
struct TraySettings {
    WORD cpuCheckOff = 0;
    WORD targetFreeRam = 0;
    WORD minimumFreeRam = 0;
    double periodicAmount = 0;
    double periodMinutes = 0;
    double cpuThreshold = 0;
    double menuAmount1 = 0, menuAmount2 = 0, menuAmount3 = 0;
    WORD clearClipboard = 0;
    WORD levelIcon = 0;
    WORD recoveryState = 0;
    WORD playSound = 0;
    std::string soundFile;
};
// Opens the key (creating it) and loads every value with the tray monitor's fallbacks. Never raises: a
// value that cannot be read, for whatever reason, takes its fallback.
TraySettings loadTraySettings(WORD totalRamMB, const std::string& installDir);

// The Manager's settings as its ReadData loads them and its SaveData writes them.
struct ManagerSettings {
    WORD disableCpuDetect = 0;
    WORD alwaysOnTop = 0;
    WORD targetFreeRam = 0;
    WORD minimumFreeRam = 0;
    double freeValue1 = 0;
    double freeTime = 0;
    double freeCpu = 0;
    double menu1 = 0, menu2 = 0, menu3 = 0;
    WORD autoClearClipboard = 0;
    WORD ramIcon = 0;
    WORD playSound = 0;
    std::string music;
    WORD autoStart = 0;
};
ManagerSettings loadManagerSettings(WORD totalRamMB, const std::string& installDir);
// Writes every Manager value in the table's order; raises vcl::Exception("Failed to set data for '...'")
// at the first failed write, leaving the values before it written.
void saveManagerSettings(const ManagerSettings& s);

// The autostart entry under HKLM's Run key: "Pelmora" = InstallDir + "\Pelmora.exe" when on, deleted
// otherwise (deleting a missing entry is not an error). On load the Run key is opened without creating
// it (nothing happens when it is missing); on save it is created. Writes raise as above.
void syncAutoStartEntry(bool on, const std::string& installDir);
void saveAutoStartEntry(bool on, const std::string& installDir);

// The reload handshake. pollUpdate opens the key (creating it) and tells whether "Update" asks for a
// reload (nonzero, missing or unreadable); clearUpdate writes 0, raiseUpdate 1. Both raise on failure.
bool pollUpdate();
void clearUpdate();
void raiseUpdate();

// The tray menu's enable/disable command: writes "Pelmora_Stat".
void writeRecoveryState(WORD state);

}  // namespace settings
