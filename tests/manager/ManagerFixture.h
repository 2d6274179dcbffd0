// The Manager's window on a test machine: a fresh prefix with the real settings store, fake memory
// figures (so TotalRamMB is what the test says), fake dialogs and a fake power control. Controls are
// found by their designer names, as a user's tools would find them.
#pragma once

#include "manager/Unit1.h"

#include "FakePower.h"
#include "GuiApplication.h"
#include "TestMachine.h"
#include "services/Registry.h"
#include "vcl/Registry.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace manager_test {

// The settings store as it is, but one value name refuses every write: the way to see a write fail in
// the middle of a save.
class FailingRegistry : public platform::RegistryStore {
  public:
    FailingRegistry(platform::RegistryStore& inner, std::string failName)
        : m_inner(inner), m_failName(std::move(failName))
    {
    }
    KeyId rootKey(platform::Hive hive) override { return m_inner.rootKey(hive); }
    LONG openKey(KeyId parent, std::string_view path, KeyId& key) override
    {
        return m_inner.openKey(parent, path, key);
    }
    LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) override
    {
        return m_inner.createKey(parent, path, key, created);
    }
    LONG deleteKey(KeyId parent, std::string_view path) override { return m_inner.deleteKey(parent, path); }
    LONG queryValue(KeyId key, std::string_view name, platform::RegValue& value) override
    {
        return m_inner.queryValue(key, name, value);
    }
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override
    {
        if (sameName(name, m_failName))
            return ERROR_CANTWRITE;
        return m_inner.setValue(key, name, type, data, size);
    }
    LONG deleteValue(KeyId key, std::string_view name) override { return m_inner.deleteValue(key, name); }
    platform::RegistryStore* inner() const { return &m_inner; }

    LONG enumKey(KeyId key, DWORD index, std::string& name) override { return m_inner.enumKey(key, index, name); }
    LONG enumValue(KeyId key, DWORD index, platform::RegValue& value) override
    {
        return m_inner.enumValue(key, index, value);
    }

  private:
    static bool sameName(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    platform::RegistryStore& m_inner;
    std::string m_failName;
};

class ManagerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        testing_machine::ensureGuiApplication();
        machine.machine().power = &power;
        setMemory(64, 32);
    }

    // Total and free physical memory in megabytes; swap as given (none by default).
    void setMemory(std::uint64_t totalMb, std::uint64_t freeMb, std::uint64_t swapMb = 0,
                   std::uint64_t swapFreeMb = 0)
    {
        machine.memory.setMegabytes(totalMb, freeMb);
        machine.memory.figures.totalPageFile = swapMb << 20;
        machine.memory.figures.availPageFile = swapFreeMb << 20;
    }

    std::unique_ptr<TForm1> open() { return std::make_unique<TForm1>(nullptr); }

    template <class T = QWidget> static T* widget(TForm1& form, const char* name)
    {
        T* w = form.Widget()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The settings key, opened (and made) for one operation.
    struct Key {
        vcl::TRegistry reg;
        explicit Key(HKEY root = HKEY_CURRENT_USER, const char* path = "Software\\Pelmora")
        {
            reg.RootKey = root;
            reg.OpenKey(path, true);
        }
    };
    static void putInteger(const char* name, int v) { Key().reg.WriteInteger(name, v); }
    static void putFloat(const char* name, double v) { Key().reg.WriteFloat(name, v); }
    static void putString(const char* name, const std::string& v) { Key().reg.WriteString(name, v); }
    static bool exists(const char* name) { return Key().reg.ValueExists(name); }
    static std::optional<int> integer(const char* name)
    {
        Key k;
        if (k.reg.GetDataType(name) != vcl::TRegDataType::rdInteger)
            return std::nullopt;
        return k.reg.ReadInteger(name);
    }
    static std::optional<double> floating(const char* name)
    {
        Key k;
        if (k.reg.GetDataType(name) != vcl::TRegDataType::rdBinary || k.reg.GetDataSize(name) != 8)
            return std::nullopt;
        return k.reg.ReadFloat(name);
    }
    static std::optional<std::string> text(const char* name)
    {
        Key k;
        if (!k.reg.ValueExists(name))
            return std::nullopt;
        return k.reg.ReadString(name);
    }
    static std::optional<std::string> runEntry()
    {
        Key k(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
        if (!k.reg.ValueExists("Pelmora"))
            return std::nullopt;
        return k.reg.ReadString("Pelmora");
    }

    testing_machine::TestMachine machine;
    testing_machine::FakePower power;
};

} // namespace manager_test
