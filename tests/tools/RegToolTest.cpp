// pelmora-reg run as a program on a fresh prefix: query output, add, delete, export and import of every
// value type, and errors that exit non-zero and leave the store as it was.
#include "host/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::Hive;
using platform::RegValue;
using platform::host::SqliteRegistry;
using KeyId = platform::RegistryStore::KeyId;

// Runs the registry tool as a child process and checks its exit code, its two output streams and
// what it leaves in the store. The fixture gives each test a temporary folder with a prefix inside
// it. tool() starts a child, waits for it and collects the result, while start() leaves the
// waiting to the caller, which the kill test needs in order to interrupt an import. openStore()
// opens the same database directly, so that values can be planted or read back without the tool's
// own parsing and printing.
extern char** environ;

namespace {

// Copies exactly the characters of the view, so a closing NUL is part of the data only if the
// caller's length covers it: string_view("x\0", 2) gives two bytes, while plain "abc" gives three.
std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string readText(const fs::path& file)
{
    // Binary mode keeps line ends and NUL bytes as they are, which the byte-for-byte comparisons
    // rely on. A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const fs::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

struct Outcome {
    // Stays -1 when the tool could not be started or was ended by a signal. A real exit status is
    // never negative, so the two cannot be confused.
    int code = -1;
    std::string out, err;
};

class RegToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("PELMORA_BIN_DIR");
        ASSERT_TRUE(bin && *bin) << "PELMORA_BIN_DIR must name the folder of pelmora-reg";
        m_tool = fs::path(bin) / "pelmora-reg";
        ASSERT_TRUE(fs::exists(m_tool)) << m_tool;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pelmora-regtool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Only named here, not created: the first run of the tool or openStore() makes it, so each
        // test begins without a store.
        m_prefix = m_dir / "prefix";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the tool on `prefix` with standard input from /dev/null (never a terminal).
    Outcome tool(std::vector<std::string> args, const fs::path& prefix = {})
    {
        // Each run uses the same two files, which start() truncates, so an Outcome has to be read
        // before the next run begins. Files also spare the parent from emptying pipes while the
        // child is writing.
        const fs::path out = m_dir / "stdout", err = m_dir / "stderr";
        const pid_t child = start(std::move(args), prefix, out, err);
        Outcome run;
        int status = 0;
        // The check for child > 0 matters because waitpid(-1) would wait for any child after a
        // failed fork. Without a normal exit the code keeps its -1.
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.code = WEXITSTATUS(status);
        run.out = readText(out);
        run.err = readText(err);
        return run;
    }

    // Starts the tool and returns at once: the child's pid, its output going to `out` and `err`.
    pid_t start(std::vector<std::string> args, const fs::path& prefix, const fs::path& out, const fs::path& err)
    {
        std::vector<std::string> env;
        // Drops each variable that begins with the eight characters "PELMORA_", so the settings of
        // whoever runs the tests do not reach the tool. The prefix is then added back with the
        // test's own folder.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "PELMORA_", 8) != 0)
                env.emplace_back(*e);
        env.push_back("PELMORA_PREFIX=" + (prefix.empty() ? m_prefix : prefix).string());
        // The program's path becomes argv[0], and execve() below takes the file to run from there
        // too.
        args.insert(args.begin(), m_tool.string());

        const pid_t child = fork();
        if (child == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv, envp;
            // These arrays hold pointers into the strings of args and env, so neither vector may
            // change between here and execve(). Both arrays need a closing null pointer.
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& v : env)
                envp.push_back(v.data());
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            // Reached only if execve() failed. _exit() leaves without running the exit handlers or
            // flushing the stream buffers that the child copied from the test program; 127 then
            // shows up as a failed run.
            _exit(127);
        }
        return child;
    }

    std::unique_ptr<SqliteRegistry> openStore(const fs::path& prefix = {})
    {
        const fs::path root = prefix.empty() ? m_prefix : prefix;
        // A test may open the store before the tool has ever run on this prefix, so the folder may
        // not exist yet.
        fs::create_directories(root);
        std::string error;
        auto store = SqliteRegistry::open(root / "registry.db", error);
        // Throws because gtest's fatal assertions work only in functions that return void. The
        // exception ends the test as a failure with the store's own message.
        if (!store)
            throw std::runtime_error(error);
        return store;
    }

    fs::path m_tool, m_dir, m_prefix;
};

TEST_F(RegToolTest, QueryPrintsTheKeyItsValuesAndItsSubkeys)
{
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "Update", "/t", "REG_DWORD", "/d", "30"}).code, 0);
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "FreeTime", "/t", "REG_BINARY", "/d",
                    "000000000000a840"})
                  .code,
              0);
    // Without /t the value becomes a REG_SZ, as the query below shows.
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "Music", "/d", "Z:\\snd\\a b.wav"}).code, 0);
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%X%"}).code, 0);
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/ve", "/d", "first"}).code, 0);
    const Outcome added = tool({"add", "HKEY_CURRENT_USER\\Software\\Pelmora\\Sub"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, "The operation completed successfully.\n");

    const Outcome all = tool({"query", "HKCU\\Software\\Pelmora"});
    EXPECT_EQ(all.code, 0) << all.err;
    // The values come out in order of name with the default one first, not in the order they were
    // added. Decimal 30 is printed as 0x1e, binary data in capital hex digits, and a subkey as its
    // full path after a blank line.
    EXPECT_EQ(all.out, "\n"
                       "HKEY_CURRENT_USER\\Software\\Pelmora\n"
                       "    (Default)    REG_SZ    first\n"
                       "    FreeTime    REG_BINARY    000000000000A840\n"
                       "    Music    REG_SZ    Z:\\snd\\a b.wav\n"
                       "    Path    REG_EXPAND_SZ    %X%\n"
                       "    Update    REG_DWORD    0x1e\n"
                       "\n"
                       "HKEY_CURRENT_USER\\Software\\Pelmora\\Sub\n");
    EXPECT_EQ(all.err, "");

    // Root, key and value names are matched without regard to case, and the answer shows the
    // stored spelling "Update", not the one asked for.
    const Outcome one = tool({"query", "hkcu\\Software\\Pelmora", "/v", "UPDATE"});
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.out, "\nHKEY_CURRENT_USER\\Software\\Pelmora\n    Update    REG_DWORD    0x1e\n\n");

    // A fresh prefix holds a fresh machine's keys.
    const Outcome templates =
        tool({"query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates\\Server"});
    EXPECT_EQ(templates.out,
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\FS Templates\\Server\n"
              "    NameCache    REG_BINARY    A90A0000\n"
              "    PathCache    REG_BINARY    40000000\n"
              "\n");
}

TEST_F(RegToolTest, AddOverwritesOnlyWithForce)
{
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "Update", "/t", "REG_DWORD", "/d", "0x10"}).code, 0);
    // Standard input is /dev/null, so nobody can answer a question: without /f the tool has to
    // refuse, and its message has to mention the switch.
    const Outcome refused = tool({"add", "HKCU\\Software\\Pelmora", "/v", "Update", "/t", "REG_DWORD", "/d", "2"});
    EXPECT_NE(refused.code, 0);
    // rfind with position 0 looks only at the start of the text, so this demands that the message
    // begins with "ERROR: ".
    EXPECT_EQ(refused.err.rfind("ERROR: ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("/f"), std::string::npos) << refused.err;
    EXPECT_EQ(tool({"query", "HKCU\\Software\\Pelmora", "/v", "Update"}).out,
              "\nHKEY_CURRENT_USER\\Software\\Pelmora\n    Update    REG_DWORD    0x10\n\n");

    // 4294967295 is the largest number a DWORD holds, 0xffffffff. The next one up is among the
    // refused cases of the error test.
    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "Update", "/t", "REG_DWORD", "/d", "4294967295", "/f"})
                  .code,
              0);
    EXPECT_EQ(tool({"query", "HKCU\\Software\\Pelmora", "/v", "Update"}).out,
              "\nHKEY_CURRENT_USER\\Software\\Pelmora\n    Update    REG_DWORD    0xffffffff\n\n");
}

TEST_F(RegToolTest, DeleteRemovesValuesAndKeys)
{
    ASSERT_EQ(tool({"add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Outcome", "/v", "Pelmora", "/d",
                    "Z:\\opt\\Pelmora.exe"})
                  .code,
              0);
    EXPECT_NE(
        tool({"delete", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Outcome", "/v", "Pelmora"}).code, 0);
    // Succeeds only if the refused attempt above left the value in place, because deleting a value
    // that is not there is an error.
    EXPECT_EQ(
        tool({"delete", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Outcome", "/v", "Pelmora", "/f"})
            .code,
        0);
    EXPECT_NE(tool({"query", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Outcome", "/v", "Pelmora"}).code,
              0);

    // Nothing in this test added the key: it belongs to what a fresh prefix is given, which makes
    // it a fit subject for the check that a later run does not restore it.
    EXPECT_EQ(tool({"delete", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem", "/f"}).code, 0);
    const Outcome gone = tool({"query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem"});
    EXPECT_NE(gone.code, 0);
    EXPECT_EQ(gone.err, "ERROR: The system was unable to find the specified registry key or value.\n");
    // Provisioning does not bring back what was deleted.
    EXPECT_NE(tool({"query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem"}).code, 0);
}

// Every kind of value, including those REGEDIT4 can only carry as hex(type), survives export and
// import into another prefix byte for byte.
TEST_F(RegToolTest, ExportAndImportCarryEveryValueExactly)
{
    std::vector<BYTE> longBinary(300);
    // The cast wraps after 255, so the 300 bytes hold every byte value once and then 0 to 43
    // again. The length also forces the export to wrap its lines.
    for (std::size_t i = 0; i < longBinary.size(); ++i)
        longBinary[i] = static_cast<BYTE>(i);
    // Lengths are spelled out because a view made from a plain literal would stop at the first
    // NUL. "Desktop\0" is 8 bytes with its terminator. Some entries break the usual shape on
    // purpose, such as a string without a NUL, a string of no bytes and a DWORD of two bytes.
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } values[] = {
        {"", REG_SZ, bytes(std::string_view("Desktop\0", 8))},
        {"Music", REG_SZ, bytes(std::string_view("Z:\\a \"b\".wav\0", 13))},
        {"Quote\"And\\Slash", REG_SZ, bytes(std::string_view("x\0", 2))},
        {"Empty", REG_SZ, bytes(std::string_view("\0", 1))},
        {"SizeZero", REG_SZ, {}},
        {"Embedded", REG_SZ, bytes(std::string_view("ab\0cd\0", 6))},
        {"Lines", REG_SZ, bytes(std::string_view("a\r\nb\0", 5))},
        {"NoNul", REG_SZ, bytes("abc")},
        {"Expand", REG_EXPAND_SZ, bytes(std::string_view("%WINDIR%\\x\0", 11))},
        {"Update", REG_DWORD, {30, 0, 0, 0}},
        {"ShortDword", REG_DWORD, {1, 2}},
        {"FreeTime", REG_BINARY, {0, 0, 0, 0, 0, 0, 8, 0x40}},
        {"EmptyBinary", REG_BINARY, {}},
        {"LongBinary", REG_BINARY, longBinary},
        {"Multi", REG_MULTI_SZ, bytes(std::string_view("a\0b\0\0", 5))},
        {"None", REG_NONE, {1}},
        {"Odd", 0x1234, {9, 8}},
    };
    {
        // The values go straight into the store, so the odd shapes do not depend on what the
        // command line can express. The inner block closes the store before the tool opens the
        // same file.
        auto store = openStore();
        const KeyId user = store->rootKey(Hive::CurrentUser);
        KeyId key = 0, sub = 0;
        bool created;
        ASSERT_EQ(store->createKey(user, "Software\\Pelmora", key, created), ERROR_SUCCESS);
        // One call creates both levels. Sub itself gets no values, so the export has to walk
        // through an empty key to reach Deeper.
        ASSERT_EQ(store->createKey(key, "Sub\\Deeper", sub, created), ERROR_SUCCESS);
        for (const auto& v : values) {
            ASSERT_EQ(store->setValue(key, v.name, v.type, v.data.data(), v.data.size()), ERROR_SUCCESS);
            ASSERT_EQ(store->setValue(sub, v.name, v.type, v.data.data(), v.data.size()), ERROR_SUCCESS);
        }
    }

    const fs::path file = m_dir / "settings.reg";
    const Outcome exported = tool({"export", "HKCU\\Software\\Pelmora", file.string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string text = readText(file);
    // The newline at the front of the later patterns ties each to the start of a line. Backslashes
    // and quotes are escaped in names as well as in data, 30 becomes dword:0000001e, and the
    // expandable string appears as hex(2), whose first bytes 25,57 are "%W".
    for (const char* line : {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n@=\"Desktop\"\n",
                             "\n\"Music\"=\"Z:\\\\a \\\"b\\\".wav\"\n", "\n\"Update\"=dword:0000001e\n",
                             "\n\"FreeTime\"=hex:00,00,00,00,00,00,08,40\n", "\n\"Expand\"=hex(2):25,57,",
                             "\n\"Quote\\\"And\\\\Slash\"=\"x\"\n", "\n\"Empty\"=\"\"\n",
                             "\n[HKEY_CURRENT_USER\\Software\\Pelmora\\Sub\\Deeper]\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    EXPECT_NE(text.find(",\\\n  "), std::string::npos) << "long hex lines are wrapped";

    // Export again refuses to overwrite without /y.
    EXPECT_NE(tool({"export", "HKCU\\Software\\Pelmora", file.string()}).code, 0);
    EXPECT_EQ(tool({"export", "HKCU\\Software\\Pelmora", file.string(), "/y"}).code, 0);

    // This prefix does not exist yet, so whatever the second store holds under these keys has come
    // from the file or from the tool's own setup.
    const fs::path other = m_dir / "other";
    const Outcome imported = tool({"import", file.string()}, other);
    ASSERT_EQ(imported.code, 0) << imported.err;

    auto store = openStore(other);
    const KeyId user = store->rootKey(Hive::CurrentUser);
    for (const char* path : {"Software\\Pelmora", "Software\\Pelmora\\Sub\\Deeper"}) {
        SCOPED_TRACE(path);
        KeyId key = 0;
        ASSERT_EQ(store->openKey(user, path, key), ERROR_SUCCESS);
        int count = 0;
        RegValue value;
        // Counting by index until the enumeration ends catches extra values, which looking up the
        // 17 expected names one by one would miss.
        for (DWORD i = 0; store->enumValue(key, i, value) == ERROR_SUCCESS; ++i)
            ++count;
        EXPECT_EQ(count, static_cast<int>(std::size(values)));
        for (const auto& v : values) {
            SCOPED_TRACE(v.name);
            ASSERT_EQ(store->queryValue(key, v.name, value), ERROR_SUCCESS);
            EXPECT_EQ(value.name, v.name);
            EXPECT_EQ(value.type, v.type);
            EXPECT_EQ(value.data, v.data);
        }
    }
}

TEST_F(RegToolTest, ImportReadsWhatPeopleWrite)
{
    const fs::path file = m_dir / "hand.reg";
    // Written as a person might: CRLF line ends, a comment, spaces around an equals sign, a hex
    // list continued on the next line, a short root name, and a key that is made and then deleted.
    writeText(file, "REGEDIT4\r\n"
                    "\r\n"
                    "; the tray monitor's settings\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Pelmora]\r\n"
                    "\"Target Fre RAM\" = dword:00000100\r\n"
                    "@=\"default\"\r\n"
                    "\"Menu1\"=hex:00,00,00,00,\\\r\n"
                    "    00,00,30,40\r\n"
                    "\"CurrentDir\"=\"Z:\\\\opt\\\\pelmora\\\\\"\r\n"
                    "\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Pelmora\\Old]\r\n"
                    "[-HKEY_CURRENT_USER\\Software\\Pelmora\\Old]\r\n"
                    "[HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem]\r\n"
                    "\"ContigFileAllocSize\"=dword:00000200\r\n");
    const Outcome run = tool({"import", file.string()});
    ASSERT_EQ(run.code, 0) << run.err;

    auto store = openStore();
    KeyId key = 0;
    RegValue value;
    ASSERT_EQ(store->openKey(store->rootKey(Hive::CurrentUser), "Software\\Pelmora", key), ERROR_SUCCESS);
    ASSERT_EQ(store->queryValue(key, "Target Fre RAM", value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_DWORD);
    // dword:00000100 is 256, stored with the lowest byte first: 0, 1, 0, 0.
    EXPECT_EQ(value.data, (std::vector<BYTE>{0, 1, 0, 0}));
    ASSERT_EQ(store->queryValue(key, "", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, bytes(std::string_view("default\0", 8)));
    ASSERT_EQ(store->queryValue(key, "Menu1", value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_BINARY);
    // The backslash at the end of the line joins the two halves, four bytes from each, into one
    // value of eight.
    EXPECT_EQ(value.data, (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0x30, 0x40}));
    ASSERT_EQ(store->queryValue(key, "CurrentDir", value), ERROR_SUCCESS);
    // The text ends in an escaped backslash followed by the closing quote; a reader that took the
    // pair as an escaped quote would run past the end. The result is 15 characters and a NUL.
    EXPECT_EQ(value.data, bytes(std::string_view("Z:\\opt\\pelmora\\\0", 16)));
    KeyId old = 0;
    // Sections take effect in file order: the key is created by one line and removed by the next.
    EXPECT_EQ(store->openKey(key, "Old", old), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(store->openKey(store->rootKey(Hive::LocalMachine), "SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                             key),
              ERROR_SUCCESS);
    ASSERT_EQ(store->queryValue(key, "ContigFileAllocSize", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, (std::vector<BYTE>{0, 2, 0, 0}));
}

// Each mistake is reported on standard error and changes nothing.
TEST_F(RegToolTest, ErrorsExitNonZeroAndWriteNothing)
{
    const fs::path bad = m_dir / "bad.reg";
    writeText(bad, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n\"Written\"=dword:00000001\n"
                   "\"Broken\"=dword:xyz\n");
    const fs::path notReg = m_dir / "not.reg";
    writeText(notReg, "[HKEY_CURRENT_USER\\Software\\Pelmora]\n\"Written\"=dword:00000001\n");
    const fs::path badRoot = m_dir / "root.reg";
    writeText(badRoot, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n\"Written\"=dword:00000001\n"
                       "[HKEY_CLASSES_ROOT\\x]\n");
    // Only the end of the file shows that it cannot be imported; what comes before must not land.
    const fs::path deleteRoot = m_dir / "delete-root.reg";
    writeText(deleteRoot, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora\\Sub]\n\"Written\"=dword:00000001\n"
                          "[-HKEY_CURRENT_USER]\n");
    // A NUL would cut the name (or the string) where the registry functions read it.
    const fs::path nulValueName = m_dir / "nul-value.reg";
    // The s suffix makes a std::string that keeps the NUL and what follows it. As a plain literal
    // the text would be cut at the NUL on its way into writeText().
    writeText(nulValueName, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n"
                            "\"Written\"=dword:00000001\n\"Writ\0ten\"=dword:00000002\n"s);
    const fs::path nulKeyName = m_dir / "nul-key.reg";
    writeText(nulKeyName, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n"
                          "\"Written\"=dword:00000001\n[HKEY_CURRENT_USER\\Software\\Pel\0mora\\Sub]\n"s);
    const fs::path nulString = m_dir / "nul-string.reg";
    writeText(nulString, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n"
                         "\"Written\"=dword:00000001\n\"Music\"=\"a\0b\"\n"s);

    // A null message means that only the exit code and the absence of a success line are checked.
    // The others must begin with "ERROR: " and contain the given text, which ties each failure to
    // its expected cause.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, nullptr},
        {{"frobnicate", "HKCU\\Software"}, "Invalid operation"},
        {{"query", "HKCR\\Software"}, "Invalid key name"},
        {{"query", "HKCU\\Software\\Nothing"}, "unable to find"},
        {{"query", "HKCU\\Software\\Pelmora", "/v", "Nothing"}, "unable to find"},
        {{"query"}, "Invalid syntax"},
        {{"add", "HKCU\\Software\\Pelmora", "/v", "Written", "/t", "REG_DWORD", "/d", "12x"}, "REG_DWORD"},
        {{"add", "HKCU\\Software\\Pelmora", "/v", "Written", "/t", "REG_DWORD", "/d", "4294967296"}, "REG_DWORD"},
        {{"add", "HKCU\\Software\\Pelmora", "/v", "Written", "/t", "REG_DWORD", "/d", "-1"}, "REG_DWORD"},
        {{"add", "HKCU\\Software\\Pelmora", "/v", "Written", "/t", "REG_BINARY", "/d", "abc"}, "REG_BINARY"},
        {{"add", "HKCU\\Software\\Pelmora", "/v", "Written", "/t", "REG_QWORD", "/d", "1"}, "Invalid type"},
        {{"add", "HKCU\\Software\\Pelmora", "/v"}, "needs a value"},
        {{"delete", "HKCU\\Software\\Pelmora", "/v", "Nothing", "/f"}, "unable to find"},
        {{"delete", "HKCU", "/f"}, "root key"},
        {{"import", bad.string()}, "line 5"},
        {{"import", notReg.string()}, "REGEDIT4"},
        {{"import", badRoot.string()}, "line 5"},
        {{"import", deleteRoot.string()}, "line 5: a root key cannot be deleted"},
        {{"import", nulValueName.string()}, "line 5: a value name cannot hold a NUL byte"},
        {{"import", nulKeyName.string()}, "line 5: a key name cannot hold a NUL byte"},
        {{"import", nulString.string()}, "line 5: cannot read the data of \"Music\""},
        {{"query", "HKCU\\Software", "/zz"}, "Invalid switch \"/zz\""},
        {{"export", "HKCU\\Software\\Pelmora", (m_dir / "out.reg").string(), "-q"}, "Invalid switch \"-q\""},
        {{"import", (m_dir / "missing.reg").string()}, "Cannot read"},
        {{"export", "HKCU\\Software\\Nothing", (m_dir / "out.reg").string()}, "unable to find"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0] + " " + c.args.back());
        // All cases run on the same prefix, so the single look at the store after the loop covers
        // every one of them.
        const Outcome run = tool(c.args);
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(run.out.find("completed successfully"), std::string::npos);
        if (c.message) {
            EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
    }
    // Two cases name this file, one with an unknown switch and one with a key that does not exist.
    // Neither may leave even an empty file behind.
    EXPECT_FALSE(fs::exists(m_dir / "out.reg"));
    // The settings key is there, as the programs make it, and empty.
    auto store = openStore();
    KeyId key = 0;
    ASSERT_EQ(store->openKey(store->rootKey(Hive::CurrentUser), "Software\\Pelmora", key), ERROR_SUCCESS);
    RegValue value;
    std::string subkey;
    // Index 0 already being past the end means that there are no values. The same test on subkeys
    // catches the Sub key that the file with the root deletion names before its bad line.
    EXPECT_EQ(store->enumValue(key, 0, value), ERROR_NO_MORE_ITEMS) << value.name;
    EXPECT_EQ(store->enumKey(key, 0, subkey), ERROR_NO_MORE_ITEMS) << subkey;
}

TEST_F(RegToolTest, TheReadmeExamplesWorkOnANewPrefix)
{
    // The key can be queried before anything is added, and it is empty: only its own line is
    // printed between two blank ones.
    const Outcome query = tool({"query", "HKCU\\Software\\Pelmora"});
    EXPECT_EQ(query.code, 0) << query.err;
    EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\Software\\Pelmora\n\n");

    ASSERT_EQ(tool({"add", "HKCU\\Software\\Pelmora", "/v", "RAMIcon", "/t", "REG_DWORD", "/d", "1", "/f"}).code, 0);
    // "-" exports to standard output, and nothing else goes there.
    const Outcome exported = tool({"export", "HKCU\\Software\\Pelmora", "-"});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n\"RAMIcon\"=dword:00000001\n\n");
    // The child runs in this process's current folder, so a "-" taken for a file name would appear
    // here.
    EXPECT_FALSE(fs::exists(fs::current_path() / "-"));

    const Outcome version = tool({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("pelmora-reg ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
    // A path starting with '/' is a file, not a switch.
    const fs::path file = m_dir / "settings.reg";
    EXPECT_EQ(tool({"export", "HKCU\\Software\\Pelmora", file.string()}).code, 0);
    // The file and standard output have to carry the same bytes.
    EXPECT_EQ(readText(file), exported.out);
}

// An import killed at any moment leaves the store as it was or holds the whole file: never a part.
TEST_F(RegToolTest, AnImportKilledMidWayChangesNothingOrEverything)
{
    constexpr int Keys = 20, ValuesPerKey = 100;
    std::string text = "REGEDIT4\n\n";
    for (int k = 0; k < Keys; ++k) {
        text += "[HKEY_CURRENT_USER\\Software\\Pelmora\\Import\\K" + std::to_string(k) + "]\n";
        // Counting from 10000000 keeps each number at eight digits, the width of a dword in the
        // file: the last one is 10000099.
        for (int v = 0; v < ValuesPerKey; ++v)
            text += "\"V" + std::to_string(v) + "\"=dword:" + std::to_string(10000000 + v) + "\n";
    }
    const fs::path file = m_dir / "many.reg";
    writeText(file, text);
    // Opens the store afresh and counts what is really there. A missing Import key gives 0 and a
    // missing K key adds nothing, so an import that stopped part way would show as a number
    // between 1 and 1999.
    auto countImported = [&](const fs::path& prefix) {
        auto store = openStore(prefix);
        KeyId import = 0;
        if (store->openKey(store->rootKey(Hive::CurrentUser), "Software\\Pelmora\\Import", import) != ERROR_SUCCESS)
            return 0;
        int count = 0;
        for (int k = 0; k < Keys; ++k) {
            KeyId key = 0;
            RegValue value;
            if (store->openKey(import, "K" + std::to_string(k), key) == ERROR_SUCCESS)
                for (DWORD i = 0; store->enumValue(key, i, value) == ERROR_SUCCESS; ++i)
                    ++count;
        }
        return count;
    };

    // How long a whole import takes here, the start of the program included.
    const fs::path timed = m_dir / "timed";
    // A query first lets the tool set up the prefix, so that the time measured below is that of
    // the import alone. The trials do the same, which also keeps the kill from landing in the
    // setup.
    ASSERT_EQ(tool({"query", "HKCU"}, timed).code, 0);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(tool({"import", file.string()}, timed).code, 0);
    const auto whole = std::chrono::steady_clock::now() - begin;
    ASSERT_EQ(countImported(timed), Keys * ValuesPerKey);

    constexpr int Trials = 20;
    int killed = 0;
    for (int t = 0; t < Trials; ++t) {
        SCOPED_TRACE("trial " + std::to_string(t));
        const fs::path prefix = m_dir / ("kill" + std::to_string(t));
        ASSERT_EQ(tool({"query", "HKCU"}, prefix).code, 0);
        const pid_t child = start({"import", file.string()}, prefix, m_dir / "stdout", m_dir / "stderr");
        ASSERT_GT(child, 0);
        // Aims at the middle of one of 20 equal slices of the measured time. If a whole import
        // takes 200 ms, the kills come at 5 ms, 15 ms and so on up to 195 ms.
        std::this_thread::sleep_for(whole * (t + 0.5) / Trials);
        // If the tool has already finished, the signal does nothing: the pid stays taken until
        // waitpid() collects it, so no other process can be hit.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Only a child ended by the signal counts as killed. One that finished in time still has
        // its store checked below.
        if (WIFSIGNALED(status))
            ++killed;
        const int count = countImported(prefix);
        EXPECT_TRUE(count == 0 || count == Keys * ValuesPerKey) << count << " values imported";
    }
    // Without this the test would pass even if each import had finished before its signal and
    // nothing had been interrupted.
    EXPECT_GT(killed, 0);
}

TEST_F(RegToolTest, ADamagedStoreIsReportedAndLeftAlone)
{
    // The tool has not run on this prefix, so the folder for the planted file has to be made by
    // hand.
    fs::create_directories(m_prefix);
    std::string garbage(5000, '\0');
    // A fixed pattern, the same on each run: it begins 17, 148, 23, so it cannot pass for the text
    // that opens an SQLite file.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 131 + 17);
    const fs::path file = m_prefix / "registry.db";
    writeText(file, garbage);

    // One command reads and one writes. Even with /f, the tool may not replace the file with a new
    // store.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"query", "HKCU\\Software"},
          std::vector<std::string>{"add", "HKCU\\Software\\Pelmora", "/v", "x", "/d", "y", "/f"}}) {
        const Outcome run = tool(args);
        EXPECT_NE(run.code, 0);
        // The words after the last colon are SQLite's own message for a file it does not
        // recognise.
        EXPECT_EQ(run.err, "ERROR: The settings store " + file.string() +
                               " is damaged or not a database: file is not a database\n");
        EXPECT_EQ(readText(file), garbage);
    }
}

}  // namespace
