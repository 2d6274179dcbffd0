// The test machine: a fresh temporary prefix with the real settings store, real INI files and the real
// window list, and fakes for what is nondeterministic or dangerous (memory figures, clock, version,
// dialogs). Made in a test's fixture, it installs itself as the machine and removes everything it made
// when it goes.
#pragma once

#include "FakeDialogs.h"
#include "FakeSystem.h"
#include "Machine.h"
#include "Prefix.h"

#include <filesystem>
#include <memory>

namespace testing_machine {

class TestMachine {
public:
    TestMachine();
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const platform::Prefix& prefix() const { return *m_prefix; }
    // The installed services; a test may swap in further fakes (sound, clipboard, ...) here.
    platform::Machine& machine() { return platform::machine(); }
    // Closes and reopens the settings store, as a program restart would.
    void reopenRegistry();

    FakeMemoryInfo memory;
    FakeClock clock;
    FakeSystemVersion version;
    FakeDialogs dialogs;

private:
    struct Real;
    std::filesystem::path m_root;
    std::unique_ptr<platform::Prefix> m_prefix;
    std::unique_ptr<Real> m_real;
};

}  // namespace testing_machine
