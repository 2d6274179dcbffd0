// The prefix: the folder that holds the machine (the registry database and drive C: with the Windows
// directory). Paths go outward in Windows form: C: is the prefix's drive folder, Z: the host's root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Prefix {
public:
    // $PELMORA_PREFIX, else $XDG_DATA_HOME/pelmora, else ~/.local/share/pelmora.
    static std::filesystem::path defaultLocation();

    explicit Prefix(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path driveC() const;         // root/drive_c
    std::filesystem::path windowsDir() const;     // root/drive_c/windows, C:\WINDOWS
    std::filesystem::path registryFile() const;   // root/registry.db
    std::filesystem::path runDir() const;         // root/run: per-process registrations

    // Creates the folders (mode 0700) and the files a fresh machine has (SYSTEM.INI). The registry's
    // provisioning is the store's (see host/Provision.h). A folder of the prefix that exists already is
    // tightened to 0700 when it is the user's own and refused when it is another user's. False with a
    // reason when the prefix cannot be made.
    bool ensure(std::string& error) const;
    // For a program that uses the machine without making it (the log-on runner): false, with the reason
    // ensure() gives, when a folder of the prefix or the settings store (or its -wal or -shm file)
    // belongs to another user. What is not there yet passes; nothing is made or changed.
    bool isUsersOwn(std::string& error) const;

    // "Z:\usr\lib\pelmora" for /usr/lib/pelmora; "C:\WINDOWS" for windowsDir(). A host path inside the
    // drive folder maps to C:, any other to Z:.
    std::string toWindowsPath(const std::filesystem::path& hostPath) const;
    // The reverse, for "C:\...", "Z:\..." (either case, either slash). Nothing for other drives or
    // relative paths. Each folder and file name is found without regard to case, as Windows names are;
    // a name that does not exist yet keeps the case it was given. ".." stops at the drive's root.
    std::optional<std::filesystem::path> toHostPath(std::string_view windowsPath) const;

private:
    std::filesystem::path m_root;
};

// The prefix of the installed machine (set with the machine).
const Prefix& currentPrefix();
void setCurrentPrefix(const Prefix& prefix);

}  // namespace platform
