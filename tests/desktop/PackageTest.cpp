// The programs are built hardened as Debian builds its own, and the Debian package made from this build
// is usable by every user whatever the umask of whoever made it.
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace std::chrono_literals;

namespace {

const char* const Programs[] = {"Pelmora", "Manager", "pelmora-reg", "pelmora-run"};

// What readelf and nm show of a program's hardening.
struct Hardening {
    bool pie = false;             // a position-independent executable: type DYN, flag PIE
    bool relro = false;           // a GNU_RELRO segment
    bool bindNow = false;         // every symbol bound at start, so the relocations can be read-only
    bool stackProtector = false;  // calls __stack_chk_fail
    std::string fortified;        // a fortified C library call (__*_chk), if any
    std::string report;
};

Hardening inspect(const fs::path& program)
{
    Hardening h;
    const Finished elf = run({"readelf", "-hldW", program.string()});
    const Finished nm = run({"nm", "-D", "--undefined-only", program.string()});
    h.report = program.string() + "\n" + elf.out + elf.err + nm.out + nm.err;
    const std::string& e = elf.out;
    h.pie = std::regex_search(e, std::regex(R"(Type:\s+DYN\b)")) &&
            std::regex_search(e, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bPIE\b)"));
    h.relro = std::regex_search(e, std::regex(R"(^\s*GNU_RELRO\s)", std::regex::multiline));
    h.bindNow = std::regex_search(e, std::regex(R"(\(FLAGS\)\s+.*\bBIND_NOW\b)"));
    std::istringstream symbols(nm.out);
    const std::regex called(R"(^\s*U (__\w+)(@|$))");
    const std::regex fortified("__\\w+_chk");
    for (std::string line; std::getline(symbols, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, called))
            continue;
        if (m[1] == "__stack_chk_fail")
            h.stackProtector = true;
        else if (h.fortified.empty() && std::regex_match(m[1].str(), fortified))
            h.fortified = m[1];
    }
    return h;
}

// A setting of this build's CMake cache.
std::string cacheValue(const std::string& name)
{
    std::istringstream in(readFile(fs::path(std::getenv("PELMORA_BUILD_DIR")) / "CMakeCache.txt"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find('=') + 1);
    return {};
}

void expectHardened(const fs::path& program, bool fortified)
{
    const Hardening h = inspect(program);
    EXPECT_TRUE(h.pie) << h.report;
    EXPECT_TRUE(h.relro) << h.report;
    EXPECT_TRUE(h.bindNow) << h.report;
    EXPECT_TRUE(h.stackProtector) << h.report;
    if (fortified) {
        EXPECT_FALSE(h.fortified.empty()) << h.report;
    }
}

// Fortified calls need optimisation: a Debug build has none.
bool optimised()
{
    const std::string type = cacheValue("CMAKE_BUILD_TYPE");
    return type == "Release" || type == "RelWithDebInfo" || type == "MinSizeRel";
}

TEST(Hardening, TheBuiltProgramsAreHardenedAsDebiansOwn)
{
    if (run({"sh", "-c", "command -v readelf && command -v nm"}).code != 0)
        GTEST_SKIP() << "binutils is not installed";
    if (cacheValue("PELMORA_HARDEN") == "OFF")
        GTEST_SKIP() << "this build is configured without hardening";
    for (const char* program : Programs)
        expectHardened(fs::path(std::getenv("PELMORA_BIN_DIR")) / program, optimised());
}

// One line of `dpkg-deb -c`: the mode as `ls -l` shows it, the size and the path (without "./" and a
// link's target).
struct Entry {
    std::string mode, path;
    std::uint64_t size = 0;
};

std::vector<Entry> contents(const fs::path& deb)
{
    std::vector<Entry> entries;
    std::istringstream in(run({"dpkg-deb", "-c", deb.string()}).out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Entry e;
        std::string owner, date, time;
        fields >> e.mode >> owner >> e.size >> date >> time >> e.path;
        if (e.path.rfind("./", 0) == 0)
            e.path = e.path.substr(1);
        entries.push_back(e);
    }
    return entries;
}

// Built under umask 077 (a root umask some administrators keep), the package still opens its folders
// and files to every user: otherwise /usr/lib/pelmora and /etc/xdg/autostart are 0700 and nobody else
// can start the programs or has them started at log-on. The same package names one version with its
// programs, and they are hardened as built.
TEST(Package, EveryUserCanUseItWhateverThePackagersUmask)
{
    if (run({"sh", "-c", "command -v dpkg-deb"}).code != 0)
        GTEST_SKIP() << "dpkg-deb is not installed";
    const fs::path build = std::getenv("PELMORA_BUILD_DIR");
    const fs::path cpack = fs::path(std::getenv("PELMORA_CMAKE")).parent_path() / "cpack";
    std::string pattern = (fs::temp_directory_path() / "pelmora-package-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path out = pattern;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{out};

    // The library dependencies are worked out by dpkg-shlibdeps, which takes most of a package's time
    // and has nothing to do with its modes.
    const Finished made = run({"sh", "-c", "umask 077 && exec \"$0\" -G DEB --config \"$1\" -B \"$2\" "
                                           "-D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF",
                               cpack.string(), (build / "CPackConfig.cmake").string(), out.string()},
                              {}, build, 100s);
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    fs::path deb;
    for (const auto& f : fs::directory_iterator(out))
        if (f.path().extension() == ".deb")
            deb = f.path();
    ASSERT_FALSE(deb.empty()) << made.out;

    const std::vector<Entry> entries = contents(deb);
    std::set<std::string> folders;
    for (const Entry& e : entries) {
        switch (e.mode[0]) {
        case 'd':
            folders.insert(e.path);
            EXPECT_EQ(e.mode, "drwxr-xr-x") << e.path;
            break;
        case '-': {
            const bool program = e.path.rfind("/usr/lib/pelmora/", 0) == 0 && e.path.find('.') == std::string::npos;
            EXPECT_EQ(e.mode, program ? "-rwxr-xr-x" : "-rw-r--r--") << e.path;
            break;
        }
        case 'l':
            EXPECT_EQ(e.path.rfind("/usr/bin/", 0), 0u) << e.path;
            break;
        default:
            ADD_FAILURE() << e.mode << " " << e.path;
        }
    }
    for (const char* folder : {"/usr/lib/pelmora/", "/etc/xdg/autostart/", "/usr/share/applications/", "/usr/bin/"})
        EXPECT_TRUE(folders.count(folder)) << folder;

    // What the desktop needs beyond the programs: xdg-open for the About page's links, and on GNOME the
    // AppIndicator extension, without which there is no notification area.
    EXPECT_EQ(run({"dpkg-deb", "-f", deb.string(), "Recommends"}).out, "xdg-utils\n");
    EXPECT_EQ(run({"dpkg-deb", "-f", deb.string(), "Suggests"}).out, "gnome-shell-extension-appindicator\n");

    // Installed-Size is what the package puts on the disk, in KiB rounded up: the links in /usr/bin count
    // as links, not a second time as the programs they name.
    std::uint64_t bytes = 0;
    for (const Entry& e : entries)
        if (e.mode[0] == '-')
            bytes += e.size;
    EXPECT_EQ(run({"dpkg-deb", "-f", deb.string(), "Installed-Size"}).out,
              std::to_string((bytes + 1023) / 1024) + "\n");
    EXPECT_EQ(run({"dpkg-deb", "--info", deb.string()}).code, 0);

    // The version a user compares: the package's and its programs' own.
    const std::string version = run({"dpkg-deb", "-f", deb.string(), "Version"}).out;
    EXPECT_EQ(version, "3.1.0\n");
    const fs::path unpacked = out / "unpacked";
    ASSERT_EQ(run({"dpkg-deb", "-x", deb.string(), unpacked.string()}).code, 0);
    const auto env = std::map<std::string, std::string>{{"PELMORA_PREFIX", (out / "settings").string()},
                                                        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (const char* program : Programs) {
        const fs::path path = unpacked / "usr/lib/pelmora" / program;
        EXPECT_EQ(run({path.string(), "--version"}, env, "/", 20s).out,
                  std::string(program) + " (Pelmora) " + version)
            << program;
        if (cacheValue("PELMORA_HARDEN") != "OFF" && run({"sh", "-c", "command -v readelf"}).code == 0)
            expectHardened(path, optimised());
    }
}

}  // namespace
