// pelmora-reg: reads and repairs the settings store from the command line, in the manner of the
// registry console tool of the platform the programs come from.
//
//   pelmora-reg query KEY [/v NAME | /ve] [/s]
//   pelmora-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   pelmora-reg delete KEY [/v NAME | /ve | /va] [/f]
//   pelmora-reg export KEY FILE|- [/y]
//   pelmora-reg import FILE
//   pelmora-reg --help | --version
//
// KEY is HKCU\... or HKLM\..., or the full root names. The store is the prefix's ($PELMORA_PREFIX, as
// the programs find it); all access goes through the registry functions, as the programs' does.
#include "Import.h"
#include "RegFile.h"

#include "Machine.h"
#include "Prefix.h"
#include "host/CommandLine.h"
#include "host/Provision.h"
#include "host/Registry.h"
#include "win32/Registry.h"
#include "win32/Trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Printed as the help text and also appended to syntax errors, so a new switch in parseOptions
// needs a line here.
constexpr char Commands[] = R"(Usage:
  pelmora-reg query KEY [/v NAME | /ve] [/s]
  pelmora-reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY] [/d DATA] [/f]
  pelmora-reg delete KEY [/v NAME | /ve | /va] [/f]
  pelmora-reg export KEY FILE [/y]   (FILE "-" writes to standard output)
  pelmora-reg import FILE
  pelmora-reg --help | --version
KEY is HKCU\path or HKLM\path (or HKEY_CURRENT_USER\path, HKEY_LOCAL_MACHINE\path).
)";

const std::string Usage = std::string(Commands) + "\n" + platform::host::PrefixHelp;

// The tray monitor's and the Manager's key under HKEY_CURRENT_USER.
constexpr char SettingsKey[] = "Software\\Pelmora";

constexpr char Success[] = "The operation completed successfully.";
constexpr char NotFound[] = "The system was unable to find the specified registry key or value.";

// Carries a message and exit code to main, which prints it after "ERROR: ". It does not derive
// from std::exception, so main catches it in a clause of its own.
struct Failure {
    std::string message;
    int exitCode = 1;  // 2 for an unknown switch, as for an unknown option
};

// Throws rather than exits, so that open keys are closed and main can take the machine down on the
// way out. Being noreturn, it can end a branch that returns no value.
[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

using regtool::upper;

// Folds ASCII letters only, as upper does; other bytes must match exactly.
bool sameName(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

using regtool::errorText;
using regtool::KeyName;

KeyName parseKey(std::string_view text)
{
    KeyName key;
    if (!regtool::parseKeyName(text, key))
        fail("Invalid key name \"" + std::string(text) + "\"; it must start with HKCU\\ or HKLM\\.");
    return key;
}

// Turns a failed registry call into a Failure. Codes that a caller treats as an ordinary outcome,
// such as the end of an enumeration, must be tested before the call to check.
void check(LONG rc)
{
    if (rc != ERROR_SUCCESS)
        fail(errorText(rc));
}

// An open key, closed when it goes.
class Key {
public:
    // With `create`, a key that exists is simply opened, and the disposition is not looked at. If
    // either call fails, check throws before a Key exists, so there is no handle to close.
    static Key open(const KeyName& name, bool create)
    {
        HKEY h = nullptr;
        if (create) {
            DWORD disposition = 0;
            check(RegCreateKeyExA(name.root, name.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &h, &disposition));
        } else {
            check(RegOpenKeyExA(name.root, name.path.c_str(), 0, KEY_ALL_ACCESS, &h));
        }
        return Key(h);
    }
    // The source gives up its handle, so that it is closed once. Declaring this constructor also
    // rules out copies, which would close the same handle twice.
    Key(Key&& other) noexcept : m_h(other.m_h) { other.m_h = nullptr; }
    ~Key()
    {
        if (m_h)
            RegCloseKey(m_h);
    }
    HKEY get() const { return m_h; }

    // Collects the names before returning, so callers can recurse or change the key without
    // disturbing an enumeration by index.
    std::vector<std::string> subkeys() const
    {
        std::vector<std::string> out;
        std::vector<char> name(256);
        for (DWORD i = 0;; ++i) {
            // Set anew for each call: it goes in as the size of the buffer and comes out as the
            // length of the name without its NUL.
            DWORD cch = static_cast<DWORD>(name.size());
            const LONG rc = RegEnumKeyExA(m_h, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                return out;
            if (rc == ERROR_MORE_DATA) {
                name.resize(name.size() * 2);
                // Repeats the same index with the larger buffer. At index 0 the unsigned counter
                // wraps and the loop's ++i brings it back to 0.
                --i;
                continue;
            }
            check(rc);
            out.emplace_back(name.data(), cch);
        }
    }

    std::vector<regtool::FileValue> values() const
    {
        std::vector<regtool::FileValue> out;
        std::vector<char> name(256);
        std::vector<BYTE> data(4096);
        for (DWORD i = 0;; ++i) {
            DWORD cch = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = REG_NONE;
            const LONG rc = RegEnumValueA(m_h, i, name.data(), &cch, nullptr, &type, data.data(), &size);
            if (rc == ERROR_NO_MORE_ITEMS)
                return out;
            if (rc == ERROR_MORE_DATA) {
                // The code does not say which buffer was short, so both grow. With 4096 bytes of
                // room and 10000 reported as needed, data grows to 10000 rather than 8192.
                name.resize(name.size() * 2);
                data.resize(std::max<std::size_t>(data.size() * 2, size));
                --i;
                continue;
            }
            check(rc);
            regtool::FileValue v;
            v.name.assign(name.data(), cch);
            v.type = type;
            // The buffer is reused from value to value, so only the first `size` bytes belong to
            // this one.
            v.data.assign(data.begin(), data.begin() + size);
            out.push_back(std::move(v));
        }
    }

    std::optional<regtool::FileValue> value(const std::string& name) const
    {
        // Asks for the size first and the data second. Another process may change the value in
        // between: one that grew is tried again, up to four attempts in all, and one that was
        // deleted counts as missing.
        for (int attempt = 0;; ++attempt) {
            DWORD type = REG_NONE, size = 0;
            LONG rc = RegQueryValueExA(m_h, name.c_str(), nullptr, &type, nullptr, &size);
            if (rc == ERROR_FILE_NOT_FOUND)
                return std::nullopt;
            check(rc);
            regtool::FileValue v;
            v.name = name;
            v.data.resize(size);
            // The type is read again together with the data, so that the two belong to the same
            // state of the value.
            rc = RegQueryValueExA(m_h, name.c_str(), nullptr, &v.type, v.data.data(), &size);
            if (rc == ERROR_MORE_DATA && attempt < 3)
                continue;
            if (rc == ERROR_FILE_NOT_FOUND)
                return std::nullopt;
            check(rc);
            // The value may have shrunk since the first call; this drops the unused tail.
            v.data.resize(size);
            // Shown with the case it was created with.
            for (const auto& stored : values())
                if (sameName(stored.name, name))
                    v.name = stored.name;
            return v;
        }
    }

private:
    explicit Key(HKEY h) : m_h(h) {}
    HKEY m_h;
};

std::string typeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case 5: return "REG_DWORD_BIG_ENDIAN";
    case 6: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case 11: return "REG_QWORD";
    // A type without a name is shown by number, so 0x20 gives REG_0x20.
    default: {
        char text[24];
        std::snprintf(text, sizeof text, "REG_0x%x", type);
        return text;
    }
    }
}

// Upper-case digits without separators, the form that parseData reads for REG_BINARY: 0A FF gives
// 0AFF.
std::string hexRun(const std::vector<BYTE>& data)
{
    std::string out;
    char byte[4];
    for (BYTE b : data) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        out += byte;
    }
    return out;
}

// The data column of a query line: text up to its NUL, 0x… for a double word, hex digits otherwise.
std::string shownData(const regtool::FileValue& v)
{
    const auto* chars = reinterpret_cast<const char*>(v.data.data());
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // strnlen stops at the end of the data, so a string stored without its NUL is not read
        // past its last byte.
        return std::string(chars, strnlen(chars, v.data.size()));
    case REG_DWORD:
        // Four bytes are read low byte first, so 08 00 00 00 shows as 0x8. A value of another size
        // has no such number and is shown as hex digits.
        if (v.data.size() == 4) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%x",
                          v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24);
            return text;
        }
        return hexRun(v.data);
    case REG_MULTI_SZ: {
        std::string out;
        std::size_t at = 0;
        // An empty string or the end of the data ends the list. For 61 00 62 00 00, `at` goes 0,
        // 2, 4 and stops on the final NUL, giving a\0b with a visible '\' and '0' between the
        // strings.
        while (at < v.data.size() && v.data[at]) {
            const std::size_t len = strnlen(chars + at, v.data.size() - at);
            if (!out.empty())
                out += "\\0";
            out.append(chars + at, len);
            at += len + 1;
        }
        return out;
    }
    default:
        return hexRun(v.data);
    }
}

std::string valueLine(const regtool::FileValue& v)
{
    return "    " + (v.name.empty() ? std::string("(Default)") : v.name) + "    " + typeName(v.type) + "    " +
           shownData(v);
}

// Asks on the terminal; without one nobody can answer, and `refusal` says which switch to give.
void confirm(const std::string& question, const std::string& refusal)
{
    if (!isatty(STDIN_FILENO))
        fail(refusal);
    std::cout << question << " (Yes/No) " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only the first letter counts. End of input leaves the answer empty and so cancels, which
    // ends the tool with exit code 1 like other failures.
    if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y'))
        fail("The operation was cancelled.");
}

// One set of options for all commands; each command reads the fields it needs. The optionals keep
// "not given" apart from an empty text, and an empty valueName means the default value.
struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> valueName;  // /v NAME, or "" for /ve
    bool allValues = false;                // /va
    std::optional<std::string> type;       // /t
    std::optional<std::string> data;       // /d
    bool force = false;                    // /f
    bool recurse = false;                  // /s
    bool overwriteFile = false;            // /y
};

// "/x" or "-x" as a switch, not a name: a path such as "/tmp/a.reg" has a second '/', and "-" alone
// stands for standard output.
bool isSwitch(const std::string& a)
{
    // Leaves "-" and "/" alone, as well as an empty argument, to count as positional.
    if (a.size() < 2)
        return false;
    if (a[0] == '-')
        return true;
    return a[0] == '/' && a.find('/', 1) == std::string::npos;
}

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    // Advances the caller's index, so the value is not looked at as a switch itself: /d -5 stores
    // "-5".
    auto takeNext = [&](std::size_t& i, const std::string& sw) {
        if (i + 1 >= args.size())
            fail("The switch " + sw + " needs a value.");
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Both "/v" and "-V" become "V". A path such as "/tmp/a.reg" becomes "TMP/A.REG", matches
        // none of the names below, is no switch to isSwitch either, and so ends up positional.
        const std::string sw = a.size() >= 2 && (a[0] == '/' || a[0] == '-') ? upper(a.substr(1)) : std::string();
        if (sw == "V") {
            if (o.valueName)
                fail("Only one of /v and /ve may be given.");
            o.valueName = takeNext(i, a);
        } else if (sw == "VE") {
            if (o.valueName)
                fail("Only one of /v and /ve may be given.");
            o.valueName = "";
        } else if (sw == "VA") {
            o.allValues = true;
        } else if (sw == "T") {
            // In upper case, so that add can compare type names exactly while reg_dword is
            // accepted too.
            o.type = upper(takeNext(i, a));
        } else if (sw == "D") {
            o.data = takeNext(i, a);
        } else if (sw == "F") {
            o.force = true;
        } else if (sw == "S") {
            o.recurse = true;
        } else if (sw == "Y") {
            o.overwriteFile = true;
        } else if (isSwitch(a)) {
            throw Failure{"Invalid switch \"" + a + "\".\n" + std::string(Usage), 2};
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

// Counts the arguments after the command name, which main has already removed.
void expectPositional(const Options& o, std::size_t n)
{
    if (o.positional.size() != n)
        fail("Invalid syntax.\n" + std::string(Usage));
}

void queryKey(const KeyName& name, bool recurse)
{
    // Stays open while the subkeys are visited, so a recursive query holds one handle for each
    // level it is in.
    const Key key = Key::open(name, false);
    std::cout << '\n' << name.full() << '\n';
    for (const auto& v : key.values())
        std::cout << valueLine(v) << '\n';
    std::cout << '\n';
    const auto subkeys = key.subkeys();
    for (const auto& sub : subkeys) {
        // Without /s the subkeys are listed by full name, and neither their values nor their own
        // subkeys are read.
        if (recurse)
            queryKey(name.child(sub), true);
        else
            std::cout << name.child(sub).full() << '\n';
    }
}

int query(const Options& o)
{
    expectPositional(o, 1);
    const KeyName name = parseKey(o.positional[0]);
    if (o.valueName) {
        const Key key = Key::open(name, false);
        const auto v = key.value(*o.valueName);
        // A missing value is an error here, whereas a key without values prints as just its name.
        if (!v)
            fail(NotFound);
        std::cout << '\n' << name.full() << '\n' << valueLine(*v) << "\n\n";
        return 0;
    }
    queryKey(name, o.recurse);
    return 0;
}

std::vector<BYTE> parseData(DWORD type, const std::string& text)
{
    std::vector<BYTE> data;
    switch (type) {
    case REG_DWORD: {
        // Decimal, or hexadecimal after 0x; all of it, and within 32 bits.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::string digits = hex ? text.substr(2) : text;
        unsigned long long v = 0;
        // Ten digits are enough for 4294967295, and ten hexadecimal digits still fit in the 64
        // bits of `v`, so the sum cannot overflow before the range test below.
        bool ok = !digits.empty() && digits.size() <= 10;
        for (char c : digits) {
            const int d = c >= '0' && c <= '9' ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
            if (d < 0) {
                ok = false;
                break;
            }
            v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
        }
        if (!ok || v > 0xFFFFFFFFull)
            fail("Invalid REG_DWORD data \"" + text +
                 "\": give a number from 0 to 4294967295 (or 0x0 to 0xffffffff).");
        // Low byte first, as shownData and formatValue read it: "0x1F" gives 1 * 16 + 15 = 31 and
        // the bytes 1F 00 00 00.
        data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                static_cast<BYTE>(v >> 24)};
        return data;
    }
    case REG_BINARY: {
        auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // An odd length leaves half a byte and is refused; an empty text gives a value without
        // bytes. Testing `ok` in the loop keeps text[i + 1] in range.
        bool ok = text.size() % 2 == 0;
        for (std::size_t i = 0; ok && i < text.size(); i += 2) {
            const int hi = digit(text[i]), lo = digit(text[i + 1]);
            ok = hi >= 0 && lo >= 0;
            data.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        if (!ok)
            fail("Invalid REG_BINARY data \"" + text + "\": give pairs of hexadecimal digits.");
        return data;
    }
    // Reached from add for REG_SZ and REG_EXPAND_SZ, whose stored data includes the closing NUL;
    // an empty text is that one byte.
    default:
        data.assign(text.begin(), text.end());
        data.push_back(0);
        return data;
    }
}

int add(const Options& o)
{
    expectPositional(o, 1);
    const KeyName name = parseKey(o.positional[0]);
    DWORD type = REG_SZ;
    if (o.type) {
        if (*o.type == "REG_SZ")
            type = REG_SZ;
        else if (*o.type == "REG_EXPAND_SZ")
            type = REG_EXPAND_SZ;
        else if (*o.type == "REG_DWORD")
            type = REG_DWORD;
        else if (*o.type == "REG_BINARY")
            type = REG_BINARY;
        else
            fail("Invalid type " + *o.type + "; use REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY.");
    }
    // Without a value name the command just creates the key, so a type or data given with it would
    // have nowhere to go.
    if (!o.valueName && (o.type || o.data))
        fail("Give the value with /v NAME or /ve.");
    // Check the data before anything is written.
    const std::vector<BYTE> data = parseData(type, o.data.value_or(type == REG_DWORD ? "0" : ""));

    // Creating the key before the question below is harmless: a value can exist only in a key that
    // was already there, so a cancelled overwrite adds nothing.
    const Key key = Key::open(name, true);
    if (o.valueName) {
        const std::string shown = o.valueName->empty() ? std::string("(Default)") : *o.valueName;
        // With /f the old value is not even looked up.
        if (!o.force && key.value(*o.valueName))
            confirm("Value " + shown + " exists, overwrite?",
                    "The value " + shown + " already exists; give /f to overwrite it.");
        check(RegSetValueExA(key.get(), o.valueName->c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())));
    }
    std::cout << Success << '\n';
    return 0;
}

int deleteCommand(const Options& o)
{
    expectPositional(o, 1);
    const KeyName name = parseKey(o.positional[0]);
    // Three cases: one value, all values, or the key itself when neither is asked for.
    if (o.valueName || o.allValues) {
        const Key key = Key::open(name, false);
        if (o.valueName) {
            // Looked up first, so that nobody is asked to confirm the deletion of a value that is
            // not there.
            if (!key.value(*o.valueName))
                fail(NotFound);
            const std::string shown = o.valueName->empty() ? std::string("(Default)") : *o.valueName;
            if (!o.force)
                confirm("Delete the registry value " + shown + "?", "Give /f to delete the value " + shown + ".");
            check(RegDeleteValueA(key.get(), o.valueName->c_str()));
        } else {
            if (!o.force)
                confirm("Delete all values under the registry key " + name.full() + "?",
                        "Give /f to delete the values of " + name.full() + ".");
            // values() returns a finished list before the first deletion. Deleting while
            // enumerating by index would move later values down and skip some of them.
            for (const auto& v : key.values())
                check(RegDeleteValueA(key.get(), v.name.c_str()));
        }
    } else {
        // An empty path means the root itself, which is refused before it is opened or a question
        // is asked.
        if (name.path.empty())
            fail("A root key cannot be deleted.");
        // The temporary Key closes at the end of this statement, so this function holds no handle
        // to the key when it deletes it.
        Key::open(name, false);  // a missing key is reported before anything is asked
        if (!o.force)
            confirm("Permanently delete the registry key " + name.full() + "?",
                    "Give /f to delete the key " + name.full() + ".");
        check(RegDeleteKeyA(name.root, name.path.c_str()));
    }
    std::cout << Success << '\n';
    return 0;
}

// Writes a key before its subkeys, each as a [section] followed by a blank line. The full name
// goes between the brackets, so parseFile reads the sections back without any nesting.
void exportKey(const KeyName& name, std::ostream& out)
{
    const Key key = Key::open(name, false);
    out << '[' << name.full() << "]\n";
    for (const auto& v : key.values())
        out << regtool::formatValue(v) << '\n';
    out << '\n';
    for (const auto& sub : key.subkeys())
        exportKey(name.child(sub), out);
}

int exportFile(const Options& o)
{
    expectPositional(o, 2);
    const KeyName name = parseKey(o.positional[0]);
    const std::string& file = o.positional[1];
    // The export is built in memory first, so a key that is missing or cannot be read fails before
    // the target file is touched.
    std::ostringstream text;
    text << regtool::Header << "\n\n";
    exportKey(name, text);

    if (file == "-") {
        // Standard output carries the file alone, so that it can be piped or redirected.
        std::cout << text.str() << std::flush;
        if (!std::cout)
            fail("Cannot write to standard output.");
        return 0;
    }
    // Asked before the stream is opened, because opening with trunc already empties the file.
    if (!o.overwriteFile && access(file.c_str(), F_OK) == 0)
        confirm("File " + file + " already exists. Overwrite it?",
                "The file " + file + " already exists; give /y to overwrite it.");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text.str();
    // Closing flushes the last bytes, so a full disk shows in the test below and not after success
    // was reported.
    out.close();
    if (!out)
        fail("Cannot write " + file + ".");
    std::cout << Success << '\n';
    return 0;
}

int importFile(const Options& o)
{
    expectPositional(o, 1);
    const std::string& file = o.positional[0];
    // Read as binary, so that the bytes reach parseFile unchanged; it deals with '\r' itself.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail("Cannot read " + file + ".");
    std::ostringstream text;
    // An empty file inserts nothing and leaves `text` empty, and parseFile then reports the
    // missing header.
    text << in.rdbuf();

    // The whole file is read and checked before the first write, and written in one transaction: a
    // bad file, a failed write or a killed import changes nothing.
    std::vector<regtool::FileKey> keys;
    // Filled by whichever step fails; importKeys runs only when parseFile has succeeded.
    std::string error;
    if (!regtool::parseFile(text.str(), keys, error) ||
        !regtool::importKeys(keys, *platform::machine().registry, error))
        fail(file + ": " + error);
    std::cout << Success << '\n';
    return 0;
}

// Opens the key if it exists and creates it if not. It returns the code instead of calling check,
// because main must take the machine down before it throws.
LONG ensureSettingsKey()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(key);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // Standard options are answered before anything else, so they work without a store.
    if (argc > 1)
        if (auto code = platform::host::standardOption(argv[1], "pelmora-reg", Usage.c_str()))
            return *code;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Called without arguments, the usage goes to standard error with exit code 1; asked for, it
    // goes to standard output with 0.
    if (args.empty() || args[0] == "/?" || args[0] == "-h" || args[0] == "--help") {
        (args.empty() ? std::cerr : std::cout) << Usage;
        return args.empty() ? 1 : 0;
    }
    // Upper case to match the table below, so "Query" works as well as "query".
    const std::string command = upper(args[0]);
    args.erase(args.begin());

    try {
        // Switches and the command name are checked before the prefix is touched, so a mistyped
        // command neither creates nor opens a store.
        const Options options = parseOptions(args);
        using Command = int (*)(const Options&);
        const struct {
            const char* name;
            Command run;
        } commands[] = {{"QUERY", query}, {"ADD", add}, {"DELETE", deleteCommand}, {"EXPORT", exportFile},
                        {"IMPORT", importFile}};
        Command run = nullptr;
        for (const auto& c : commands)
            if (command == c.name)
                run = c.run;
        if (!run)
            fail("Invalid operation \"" + command + "\".\n" + std::string(Usage));

        platform::trace::configure();
        const platform::Prefix prefix(platform::Prefix::defaultLocation());
        std::string error;
        // Comes before the registry file is opened, since that file's path is taken from the
        // prefix.
        if (!prefix.ensure(error))
            fail(error);
        const auto store = platform::host::SqliteRegistry::open(prefix.registryFile(), error);
        if (!store)
            fail(error);
        platform::host::provisionRegistry(*store);
        platform::Machine machine;
        // A plain pointer: `store` keeps ownership. The empty machine must be installed on each
        // way out before `store` is destroyed, or the registry functions would be left with a
        // dangling pointer.
        machine.registry = store.get();
        // From here on the registry functions have a store to work on, so calls to them, including
        // ensureSettingsKey, must come after this line.
        platform::installMachine(machine);
        // The programs make their settings key whenever they open it, so it is there from their first
        // start; the tool does the same, and a new prefix answers a query of it.
        if (const LONG made = ensureSettingsKey(); made != ERROR_SUCCESS) {
            platform::installMachine(platform::Machine{});
            fail(errorText(made));
        }

        int rc;
        // By the time the handler runs, the command's Key objects have been destroyed, so their
        // handles are closed while the store is still installed. The exception then goes on to the
        // outer clauses, which print it.
        try {
            rc = run(options);
        } catch (...) {
            platform::installMachine(platform::Machine{});
            throw;
        }
        platform::installMachine(platform::Machine{});
        return rc;
    } catch (const Failure& f) {
        std::cerr << "ERROR: " << f.message << '\n';
        // 2 for an unknown switch and 1 for other failures, so a script can tell them apart.
        return f.exitCode;
    } catch (const std::exception& e) {
        std::cerr << "ERROR: " << e.what() << '\n';
        return 1;
    }
}
