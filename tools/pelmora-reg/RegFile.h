// REGEDIT4 text: the form in which pelmora-reg exports keys and imports them again.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Pelmora]
//   "Update"=dword:00000001
//   "Music"="Z:\\usr\\share\\sounds\\confirmation.wav"
//   @="default value"
//   "FreeTime"=hex:00,00,00,00,00,00,08,40
//   "Path"=hex(2):25,50,41,54,48,25,00
//
// Strings escape only '\' and '"'. Any value that a quoted string or a dword cannot carry exactly (a
// string without its NUL or with a NUL or line break inside, a dword of another size, other types) is
// written as hex(type), so every value comes back byte for byte. A line ending in '\' outside a
// string continues on the next line; "[-KEY]" deletes a key and "name"=- a value.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace regtool {

struct FileValue {
    std::string name;  // empty: the default value (@)
    bool remove = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct FileKey {
    std::string name;  // the full name as written between the brackets
    bool remove = false;
    int line = 0;
    std::vector<FileValue> values;
};

// One "name"=data line (without line end).
std::string formatValue(const FileValue& value);
// The header line that opens a file.
inline constexpr char Header[] = "REGEDIT4";

// Parses a whole file. False with `error` naming the line when the text is not REGEDIT4 or a line
// cannot be read; nothing is returned in part.
bool parseFile(std::string_view text, std::vector<FileKey>& keys, std::string& error);

}  // namespace regtool
