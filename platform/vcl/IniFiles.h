// The framework's INI-file object on the profile functions. A file name without a folder means the
// file in the Windows directory.
#pragma once

#include <string>

namespace vcl {

class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue);
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue);
    bool ValueExists(const std::string& section, const std::string& ident);
    // Raises Exception "Unable to write to %s" (the file name) when the write fails.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    // Removes the key; a missing key is not an error.
    void DeleteKey(const std::string& section, const std::string& ident);

private:
    std::string m_fileName;
};

}  // namespace vcl
