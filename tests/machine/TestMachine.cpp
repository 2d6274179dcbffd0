/*
 * Builds a throwaway machine in a new temporary folder and publishes it through
 * platform::installMachine. The constructor clears the installed machine, prepares the prefix and
 * ends in reopenRegistry, which fills in the service pointers. Those point into this object, so
 * the destructor clears the installed machine before anything they refer to goes.
 */
#include "TestMachine.h"

#include "host/ProfileFiles.h"
#include "host/Provision.h"
#include "host/Registry.h"
#include "host/WindowList.h"
#include "win32/Trace.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testing_machine {

struct TestMachine::Real {
    std::unique_ptr<platform::host::SqliteRegistry> registry;
    platform::host::HostProfileFiles profiles;
    std::unique_ptr<platform::host::HostWindowList> windows;
};

namespace {

std::filesystem::path makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary prefix");
    return pattern;
}

}  // namespace

TestMachine::TestMachine() : m_root(makeTempDir()), m_real(std::make_unique<Real>())
{
    platform::installMachine(platform::Machine{});
    m_prefix = std::make_unique<platform::Prefix>(m_root / "prefix");
    std::string error;
    if (!m_prefix->ensure(error))
        throw std::runtime_error(error);
    platform::setCurrentPrefix(*m_prefix);
    m_real->windows = std::make_unique<platform::host::HostWindowList>(m_prefix->runDir());
    memory.setMegabytes(64, 32);
    reopenRegistry();
}

void TestMachine::reopenRegistry()
{
    m_real->registry.reset();
    std::string error;
    m_real->registry = platform::host::SqliteRegistry::open(m_prefix->registryFile(), error);
    if (!m_real->registry)
        throw std::runtime_error(error);
    platform::host::provisionRegistry(*m_real->registry);

    // Starting from the installed machine keeps the services a test has added, such as a process
    // list, across a reopening; only the fields set below are replaced.
    platform::Machine m = platform::machine();
    m.registry = m_real->registry.get();
    m.profiles = &m_real->profiles;
    m.memory = &memory;
    m.clock = &clock;
    m.version = &version;
    m.windows = m_real->windows.get();
    m.dialogs = &dialogs;
    platform::installMachine(m);
}

TestMachine::~TestMachine()
{
    platform::installMachine(platform::Machine{});
    // Closes the store and drops the window list before the folder that holds their files is
    // deleted.
    m_real.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

}  // namespace testing_machine
