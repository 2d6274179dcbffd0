// The INI reader and writer, on a real file (ini) or on the file's bytes in memory (initext: the same
// parser and writer without the file system, so a run reaches millions of inputs). A write must change only what it was asked to: after it
// the file reads as before but for the one key (or section) written, no section or key is planted,
// and the bytes outside the value or the lines added or removed are the same. A refused write changes
// no byte. Reads through the profile functions and the framework's TIniFile stay inside the caller's
// buffer (AddressSanitizer sees a buffer of exactly the size given).
//
// Both read the same inputs: one byte choosing the operation, one byte of buffer size and switches, then the fields
// section, key, value and the file's content, separated by 0x1E.
#include "FuzzSupport.h"

#include "Machine.h"
#include "Prefix.h"
#include "host/ProfileFiles.h"
#include "vcl/IniFiles.h"
#include "win32/Profile.h"

#include <cstring>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// What a reader sees of a file: each section (first of its name) with its keys and their values.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};
using View = std::vector<Section>;

View view(platform::ProfileFiles& files, const fs::path& file)
{
    View out;
    for (const std::string& name : files.names(file, "")) {
        Section s{name, {}};
        // The keys of the section "" cannot be listed: an empty section asks for the section names.
        if (!trim(name).empty()) {
            for (const std::string& key : files.names(file, name)) {
                const std::optional<std::string> value = files.readString(file, name, key);
                FUZZ_CHECK(value.has_value(), "a listed key reads as missing: [" + name + "] " + key);
                s.keys.emplace_back(key, *value);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

const Section* find(const View& v, std::string_view name)
{
    for (const Section& s : v)
        if (iequals(s.name, name))
            return &s;
    return nullptr;
}

// The lines of a text, each with its line end; a byte order mark counts as a line of its own (it is
// no part of the first line, and a removal of that line keeps it).
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        out.push_back(text.substr(0, 3));
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        out.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return out;
}

// `after` is `before` with whole lines removed, the others in order and unchanged.
bool removesWholeLines(std::string_view before, std::string_view after)
{
    const auto a = lines(after), b = lines(before);
    std::size_t i = 0;
    for (const auto& line : b)
        if (i < a.size() && a[i] == line)
            ++i;
    return i == a.size();
}

// `after` is `before` with one run of bytes replaced: within one line (a value), or an insertion.
bool changesOneValueOrInserts(std::string_view before, std::string_view after)
{
    std::size_t p = 0;
    while (p < before.size() && p < after.size() && before[p] == after[p])
        ++p;
    std::size_t q = 0;
    while (q < before.size() - p && q < after.size() - p && before[before.size() - 1 - q] == after[after.size() - 1 - q])
        ++q;
    const std::string_view was = before.substr(p, before.size() - p - q), now = after.substr(p, after.size() - p - q);
    if (was.empty())
        return true;
    return was.find('\n') == std::string_view::npos && now.find('\n') == std::string_view::npos;
}

#ifdef INI_IN_MEMORY
// One INI file held in memory, read and edited by the host's own parser and writer.
class MemoryProfileFiles : public platform::ProfileFiles {
public:
    std::string text;

    std::optional<std::string> readString(const fs::path&, std::string_view section, std::string_view key) override
    {
        return platform::host::ini_text::readString(text, section, key);
    }
    std::vector<std::string> names(const fs::path&, std::string_view section) override
    {
        return platform::host::ini_text::names(text, section);
    }
    bool writeString(const fs::path&, std::string_view section, std::string_view key,
                     const std::optional<std::string>& value) override
    {
        if (!platform::host::ini_text::writable(section, key, value))
            return false;
        platform::host::ini_text::write(text, section, key, value);
        return true;
    }
    bool removeSection(const fs::path&, std::string_view section) override
    {
        platform::host::ini_text::removeSection(text, section);
        return true;
    }
};
#endif

struct Setup {
#ifdef INI_IN_MEMORY
    MemoryProfileFiles files;
    void put(const std::string& content) { files.text = content; }
    std::string content() const { return files.text; }
#else
    platform::host::HostProfileFiles files;
    void put(const std::string& content) { fuzz::writeFile(file, content); }
    std::string content() const { return fuzz::readFile(file); }
#endif
    fs::path file;
    Setup()
    {
        const platform::Prefix prefix(fuzz::scratch() / "prefix");
        fs::create_directories(prefix.driveC());
        platform::setCurrentPrefix(prefix);
        platform::Machine m;
        m.profiles = &files;
        platform::installMachine(m);
        file = prefix.driveC() / "fuzz.ini";
    }
};

void checkWrite(Setup& s, int op, const std::string& section, const std::string& key, const std::string& value,
                const std::string& content)
{
    const View before = view(s.files, s.file);
    bool ok;
    if (op == 0)
        ok = s.files.writeString(s.file, section, key, value);
    else if (op == 1)
        ok = s.files.writeString(s.file, section, key, std::nullopt);
    else
        ok = s.files.removeSection(s.file, section);
    const std::string after = s.content();
    if (!ok) {
        FUZZ_CHECK(after == content, "a refused write changed the file");
        return;
    }
    const View now = view(s.files, s.file);
    const std::string_view S = trim(section), K = trim(key), V = trim(value);

    // Bytes: a value changed in its line or lines added; a removal takes whole lines.
    FUZZ_CHECK(op == 0 ? changesOneValueOrInserts(content, after) : removesWholeLines(content, after),
               "the write changed bytes outside what it wrote");

    // Sections: the same, in order; a set may add S at the end, a section removal drops S.
    std::vector<std::string> want;
    for (const Section& sec : before)
        if (!(op == 2 && iequals(sec.name, S)))
            want.push_back(sec.name);
    if (op == 0 && !find(before, S))
        want.emplace_back(S);
    FUZZ_CHECK(now.size() == want.size(), "sections planted or lost");
    for (std::size_t i = 0; i < want.size(); ++i)
        FUZZ_CHECK(iequals(now[i].name, want[i]), "sections planted or lost: " + now[i].name);

    for (const Section& sec : now) {
        const Section* was = find(before, sec.name);
        if (!iequals(sec.name, S)) {
            FUZZ_CHECK(was && was->keys == sec.keys, "another section changed: " + sec.name);
            continue;
        }
        if (S.empty())
            continue;
        // The section written: the other keys as before, K set (at the end when new) or gone.
        std::vector<std::pair<std::string, std::string>> keys = was ? was->keys : decltype(keys){};
        bool seen = false;
        for (auto it = keys.begin(); it != keys.end();) {
            if (iequals(it->first, K)) {
                seen = true;
                if (op == 1) {
                    it = keys.erase(it);
                    continue;
                }
                it->second = std::string(V);
            }
            ++it;
        }
        if (op == 0 && !seen)
            keys.emplace_back(std::string(K), std::string(V));
        FUZZ_CHECK(keys.size() == sec.keys.size(), "keys planted or lost in [" + sec.name + "]");
        for (std::size_t i = 0; i < keys.size(); ++i)
            FUZZ_CHECK(iequals(keys[i].first, sec.keys[i].first) && keys[i].second == sec.keys[i].second,
                       "key " + sec.keys[i].first + " of [" + sec.name + "] wrong");
    }
    if (op == 0)
        FUZZ_CHECK(s.files.readString(s.file, S, K) == std::optional<std::string>(std::string(V)),
                   "the value written does not read back");
}

void checkReads(Setup& s, unsigned switches, const std::string& section, const std::string& key,
                const std::string& value)
{
    const DWORD size = switches & 0x7f;  // 0 to 127 bytes, tight around short names and lists
    const auto buffer = std::make_unique<char[]>(size ? size : 1);
    const char* app = switches & 0x80 ? nullptr : section.c_str();
    const char* k = key.empty() ? nullptr : key.c_str();
    const char* def = value.empty() ? nullptr : value.c_str();
    const DWORD n = GetPrivateProfileStringA(app, k, def, buffer.get(), size, "C:\\fuzz.ini");
    if (size == 0) {
        FUZZ_CHECK(n == 0, "a count without a buffer");
        return;
    }
    FUZZ_CHECK(n < size, "the count reaches past the buffer");
    FUZZ_CHECK(buffer[n] == '\0', "the result is not terminated");

    vcl::TIniFile ini("C:\\fuzz.ini");
    const std::string read = ini.ReadString(section, key, value);
    FUZZ_CHECK(read.size() < 2048, "ReadString past its buffer");
    ini.ReadInteger(section, key, 7);
    // The framework passes the section as a C string, and each listed name ends at a NUL (a name that
    // is empty there, a NUL first, is left out of the list); the key is compared whole.
    auto cut = [](std::string_view text) { return text.substr(0, text.find('\0')); };
    if (!trim(cut(section)).empty()) {
        bool listed = false;
        for (const std::string& name : s.files.names(s.file, std::string(cut(section))))
            listed |= !cut(name).empty() && iequals(cut(name), key);
        FUZZ_CHECK(ini.ValueExists(section, key) == listed, "ValueExists disagrees with the key list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup s;
    if (size < 2)
        return 0;
    const int op = data[0] % 4;
    const unsigned switches = data[1];
    const std::vector<std::string> f = fuzz::fields(data + 2, size - 2, 4);
    s.put(f[3]);
    if (op == 3)
        checkReads(s, switches, f[0], f[1], f[2]);
    else
        checkWrite(s, op, f[0], f[1], f[2], f[3]);
    return 0;
}
