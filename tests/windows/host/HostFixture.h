// Fixtures of the Windows host's tests, run under Wine: the machine is the test's Wine prefix (a fresh
// one, made by the check script). A temporary folder, an environment variable set for one test, the
// relay trace in a file, and the registry keys a test makes, removed after it.
#pragma once

#include "Machine.h"
#include "bridge/Registry.h"
#include "win32/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <process.h>

namespace windows_host_test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("pelmora-host-" + std::to_string(_getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets (or, with nothing, unsets) one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        _putenv_s(name, value ? value->c_str() : "");
    }
    ~ScopedEnv() { _putenv_s(m_name.c_str(), m_old ? m_old->c_str() : ""); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The relay trace into a file of the test's own, closed again at the end.
class TraceFile {
public:
    TraceFile() : m_file(m_dir.path() / "trace.txt"), m_env("PELMORA_TRACE", m_file.string())
    {
        platform::trace::configure();
    }
    ~TraceFile()
    {
        _putenv_s("PELMORA_TRACE", "");
        platform::trace::configure();
    }
    std::vector<std::string> lines() const
    {
        std::ifstream in(m_file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    TempDir m_dir;
    std::filesystem::path m_file;
    ScopedEnv m_env;
};

// A value read back through the real API, below HKEY_CURRENT_USER: its type and bytes, or nothing.
struct RealValue {
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
};
inline std::optional<RealValue> realValue(const std::string& keyPath, const std::string& name)
{
    platform::bridge::RealKey key = 0;
    if (platform::bridge::openUserKey(keyPath, key) != 0)
        return std::nullopt;
    RealValue value;
    const std::int32_t rc = platform::bridge::queryValue(key, name, value.type, value.data);
    platform::bridge::closeKey(key);
    return rc == 0 ? std::optional<RealValue>(value) : std::nullopt;
}
inline bool realKeyExists(const std::string& keyPath)
{
    platform::bridge::RealKey key = 0;
    if (platform::bridge::openUserKey(keyPath, key) != 0)
        return false;
    platform::bridge::closeKey(key);
    return true;
}

// Removes real keys below HKEY_CURRENT_USER when the test ends, whatever it left there.
class RealKeysRemoved {
public:
    explicit RealKeysRemoved(std::vector<std::string> paths) : m_paths(std::move(paths)) { removeAll(); }
    ~RealKeysRemoved() { removeAll(); }

private:
    void removeAll()
    {
        for (const auto& path : m_paths)
            platform::bridge::deleteUserTree(path);
    }
    std::vector<std::string> m_paths;
};

// Installs the given machine for the test and an empty one after it.
class InstalledMachine {
public:
    explicit InstalledMachine(const platform::Machine& m) { platform::installMachine(m); }
    ~InstalledMachine() { platform::installMachine(platform::Machine{}); }
};

}  // namespace windows_host_test
