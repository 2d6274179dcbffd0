// TIniFile: the framework's INI-file object, one call of the profile functions per operation.
#include "vcl/IniFiles.h"

#include "vcl/SysUtils.h"
#include "win32/Profile.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace vcl {

namespace {

// The framework reads values through a buffer of this many characters; longer ones come back cut.
constexpr DWORD kReadBufferSize = 2048;

bool iequals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The framework's whole-number reading of a text:
//   "42", "  -7", "+3"     decimal, after leading blanks and a sign
//   "$1F", "0x1F", "0X1f"  hexadecimal
//   "", "12ab", "2147483648", "1 "   not a number: the default
bool parseInteger(const std::string& text, int& out)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = value * base + digit;
        if (value > (base == 16 ? std::int64_t{UINT32_MAX} : std::int64_t{INT_MAX} + 1))
            return false;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
        out = static_cast<int>(static_cast<std::uint32_t>(value));
        if (negative)
            out = static_cast<int>(0u - static_cast<std::uint32_t>(out));
        return true;
    }
    if (negative) {
        out = static_cast<int>(-value);
        return true;
    }
    if (value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : m_fileName(fileName) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue)
{
    char buffer[kReadBufferSize];
    const DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer,
                                             kReadBufferSize, m_fileName.c_str());
    return std::string(buffer, n);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue)
{
    int value;
    return parseInteger(ReadString(section, ident, ""), value) ? value : defaultValue;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident)
{
    // The key names of the section, as the framework reads them: a list through a buffer that grows
    // until the whole list fits.
    std::vector<char> buffer(16384);
    DWORD n;
    for (;;) {
        n = GetPrivateProfileStringA(section.c_str(), nullptr, nullptr, buffer.data(),
                                     static_cast<DWORD>(buffer.size()), m_fileName.c_str());
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 26))
            break;
        buffer.resize(buffer.size() * 4);
    }
    for (DWORD at = 0; at < n && buffer[at];) {
        const std::string name(buffer.data() + at);
        if (iequals(name, ident))
            return true;
        at += static_cast<DWORD>(name.size()) + 1;
    }
    return false;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), m_fileName.c_str()))
        throw Exception(FormatMessage1("Unable to write to %s", m_fileName));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, m_fileName.c_str());
}

}  // namespace vcl
