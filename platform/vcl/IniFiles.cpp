// TIniFile: the framework's INI-file object, one call of the profile functions per operation.
#include "vcl/IniFiles.h"

#include "vcl/SysUtils.h"
#include "win32/Profile.h"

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
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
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
