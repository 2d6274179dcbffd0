// What the tests of the "Disk Cache", "File Cache" and "Tweak" pages share: SYSTEM.INI and the machine's
// registry keys on the test prefix, an INI service that refuses one key's writes, and the user's choice
// from a list.
#pragma once

#include "ManagerFixture.h"

#include "services/ProfileFiles.h"
#include "vcl/IniFiles.h"

#include <QComboBox>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace manager_test {

// The INI files as they are, but writes of one key fail (its removal too): a write failure in the middle
// of a save.
class FailingProfiles : public platform::ProfileFiles {
  public:
    FailingProfiles(platform::ProfileFiles& inner, std::string failKey)
        : m_inner(inner), m_failKey(std::move(failKey))
    {
    }
    std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                          std::string_view key) override
    {
        return m_inner.readString(file, section, key);
    }
    std::vector<std::string> names(const std::filesystem::path& file, std::string_view section) override
    {
        return m_inner.names(file, section);
    }
    bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     const std::optional<std::string>& value) override
    {
        if (key == m_failKey)
            return false;
        return m_inner.writeString(file, section, key, value);
    }
    bool removeSection(const std::filesystem::path& file, std::string_view section) override
    {
        return m_inner.removeSection(file, section);
    }
    platform::ProfileFiles* inner() const { return &m_inner; }

  private:
    platform::ProfileFiles& m_inner;
    std::string m_failKey;
};

class SystemPagesTest : public ManagerTest {
  protected:
    static constexpr const char* kTemplates = "Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates";
    static constexpr const char* kFileSystem = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";

    std::filesystem::path systemIni() const { return machine.prefix().windowsDir() / "SYSTEM.INI"; }
    std::string systemIniText() const
    {
        std::ifstream in(systemIni(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void putIni(const char* section, const char* key, const std::string& value)
    {
        vcl::TIniFile("SYSTEM.INI").WriteString(section, key, value);
    }
    // The key's value, or nothing when the key is missing.
    static std::optional<std::string> ini(const char* section, const char* key)
    {
        vcl::TIniFile file("SYSTEM.INI");
        if (!file.ValueExists(section, key))
            return std::nullopt;
        return file.ReadString(section, key, "");
    }

    // A key of HKEY_LOCAL_MACHINE, opened (and made) for one operation.
    struct MachineKey : Key {
        explicit MachineKey(const std::string& path) : Key(HKEY_LOCAL_MACHINE, path.c_str()) {}
    };
    static void putSize(const std::string& key, const char* name, std::uint32_t v)
    {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        MachineKey(key).reg.WriteBinaryData(name, bytes, sizeof bytes);
    }
    static void selectTemplate(const std::string& name) { MachineKey(kTemplates).reg.WriteString("", name); }
    // A template's size as the 32-bit number its 4 bytes hold, or nothing when it is missing or other.
    static std::optional<std::int32_t> size(const std::string& key, const char* name)
    {
        MachineKey k(key);
        if (k.reg.GetDataType(name) != vcl::TRegDataType::rdBinary || k.reg.GetDataSize(name) != 4)
            return std::nullopt;
        std::uint8_t b[4] = {};
        k.reg.ReadBinaryData(name, b, 4);
        return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    static std::optional<std::string> machineText(const std::string& key, const char* name)
    {
        MachineKey k(key);
        if (!k.reg.ValueExists(name))
            return std::nullopt;
        return k.reg.ReadString(name);
    }
    static bool keyExists(const std::string& path)
    {
        vcl::TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        return reg.OpenKey(path, false);
    }

    // The user's choice of an item from a drop-down list.
    static void choose(TForm1& form, const char* list, int index)
    {
        auto* combo = form.Widget()->findChild<QComboBox*>(list);
        ASSERT_NE(combo, nullptr) << list;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

} // namespace manager_test
