// Small fixtures for the platform tests of the prefix, INI files and system figures: a temporary folder,
// an environment variable set for one test, and a fresh prefix installed as the machine's.
#pragma once

#include "Machine.h"
#include "Prefix.h"
#include "host/ProfileFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace pelmora_test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-platform-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~TempDir()
    {
        // Folders a test made read-only are opened up again so they can be removed.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec))
                ::chmod(it->path().c_str(), 0700);
        }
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
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeAll(const std::filesystem::path& file, const std::string& data)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << data;
}

// A fresh prefix, provisioned and made current, with the real INI files installed as the machine's
// profile service. Whatever machine and prefix were there before come back afterwards.
class FreshPrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMachine = platform::machine();
        m_savedPrefix.emplace(platform::currentPrefix());
        m_prefix.emplace(m_dir.path() / "prefix");
        std::string error;
        ASSERT_TRUE(m_prefix->ensure(error)) << error;
        platform::setCurrentPrefix(*m_prefix);
        platform::Machine m;
        m.profiles = &m_profiles;
        platform::installMachine(m);
    }
    void TearDown() override
    {
        platform::installMachine(m_savedMachine);
        platform::setCurrentPrefix(*m_savedPrefix);
    }

    const platform::Prefix& prefix() const { return *m_prefix; }
    const std::filesystem::path& temp() const { return m_dir.path(); }
    std::filesystem::path systemIni() const { return m_prefix->windowsDir() / "SYSTEM.INI"; }

    TempDir m_dir;
    platform::host::HostProfileFiles m_profiles;

private:
    std::optional<platform::Prefix> m_prefix;
    std::optional<platform::Prefix> m_savedPrefix;
    platform::Machine m_savedMachine;
};

}  // namespace pelmora_test
