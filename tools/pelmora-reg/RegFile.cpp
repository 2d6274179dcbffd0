/*
 * Turns registry values into REGEDIT4 lines, and REGEDIT4 text back into keys with their values.
 * formatValue chooses between a quoted string, a dword and a hex list by type and content.
 * parseFile joins continued lines, takes each result as header, key or value, and hands what
 * follows '=' to readData; a value belongs to the key read last, so the order of lines matters.
 * Both directions share one set of escapes: a change in quote needs the same change in readQuoted
 * and endsInString. Nothing is kept between calls.
 */
#include "RegFile.h"

#include <cstdio>

namespace regtool {

namespace {

constexpr std::size_t WrapColumn = 76;

// Puts a '\' before each '\' and '"', so C:\a becomes "C:\\a" with its quotes. Line breaks and
// NULs pass through as they are, which is why plainString tests string data first.
std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A REG_SZ that is exactly text and one NUL, with nothing a quoted line could not hold.
bool plainString(const std::vector<BYTE>& data)
{
    // The last byte must be the NUL, because formatValue drops it and readData adds it again. The
    // bytes 41 42 00 pass and are written "AB"; 41 42 alone must go out as hex(1).
    if (data.empty() || data.back() != 0)
        return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
            return false;
    return true;
}

// "prefix01,02,...", wrapped before WrapColumn with ",\" and two blanks of indent, as regedit does.
void appendHex(std::string& line, const std::vector<BYTE>& data)
{
    // The prefix counts towards the first line. After "A"=hex: (8 columns) 22 bytes fit: 8 + 22 *
    // 3 = 74, and three more would pass 76. Later lines start at column 2 and hold 24 bytes.
    std::size_t column = line.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        line += byte;
        column += 2;
        // No comma follows the last byte, since readHexList refuses an empty item after a comma.
        if (i + 1 < data.size()) {
            line += ',';
            ++column;
            if (column + 3 > WrapColumn) {
                line += "\\\n  ";
                column = 2;
            }
        }
    }
}

// Returns a view into the same text, so it lives only as long as that text. '\r' is taken off at
// the end alone, which lets files with CRLF line ends parse like those with LF.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    // Setting bit 0x20 turns 'D' (0x44) into 'd' (0x64), while ':' and '(' already have it set and
    // stay the same.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((s[i] | 0x20) != (prefix[i] | 0x20))
            return false;
    return true;
}

// Reads a quoted string at the start of `s` (which starts with '"'); `s` is left after the closing quote.
bool readQuoted(std::string_view& s, std::string& out)
{
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            ++i;
        out += s[i];
    }
    // No closing quote was found: `s` has not moved, and `out` holds what was read so far.
    return false;
}

// "01,02, 0a" → bytes; blanks around the bytes are allowed, an empty list is no bytes.
bool readHexList(std::string_view s, std::vector<BYTE>& out)
{
    out.clear();
    s = trim(s);
    if (s.empty())
        return true;
    while (true) {
        // Without a comma, substr takes all that is left and the loop ends after that item. "01,"
        // fails, because the item after its comma is empty.
        const auto comma = s.find(',');
        const std::string_view item = trim(s.substr(0, comma));
        if (item.size() != 2 || hexDigit(item[0]) < 0 || hexDigit(item[1]) < 0)
            return false;
        out.push_back(static_cast<BYTE>(hexDigit(item[0]) * 16 + hexDigit(item[1])));
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

bool readData(std::string_view s, FileValue& value)
{
    s = trim(s);
    // The caller passes the text after '=', so "name"=- arrives here as "-"; type and data keep
    // their defaults.
    if (s == "-") {
        value.remove = true;
        return true;
    }
    if (!s.empty() && s.front() == '"') {
        std::string text;
        // A NUL inside the quotes would cut the string where the programs read it; such a value is
        // written as hex(1) and must come back so.
        if (!readQuoted(s, text) || !trim(s).empty() || text.find('\0') != std::string::npos)
            return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (startsWithNoCase(s, "dword:")) {
        s.remove_prefix(6);
        s = trim(s);
        // Eight digits fill 32 bits exactly, so the shifts below lose nothing. Fewer are allowed:
        // dword:1f gives 31, stored low byte first as 1f 00 00 00.
        if (s.empty() || s.size() > 8)
            return false;
        DWORD v = 0;
        for (char c : s) {
            if (hexDigit(c) < 0)
                return false;
            v = v << 4 | static_cast<DWORD>(hexDigit(c));
        }
        value.type = REG_DWORD;
        value.data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                      static_cast<BYTE>(v >> 24)};
        return true;
    }
    if (startsWithNoCase(s, "hex:")) {
        value.type = REG_BINARY;
        return readHexList(s.substr(4), value.data);
    }
    if (startsWithNoCase(s, "hex(")) {
        const auto close = s.find("):");
        // The type starts at index 4, after "hex(", so close == 4 means no digits and close > 12
        // more than eight. For hex(2): close is 5 and the list starts at 7.
        if (close == std::string_view::npos || close == 4 || close > 12)
            return false;
        DWORD type = 0;
        for (char c : s.substr(4, close - 4)) {
            if (hexDigit(c) < 0)
                return false;
            type = type << 4 | static_cast<DWORD>(hexDigit(c));
        }
        value.type = type;
        return readHexList(s.substr(close + 2), value.data);
    }
    return false;
}

// Whether a line ends inside a quoted string (so a final '\' there is no continuation).
bool endsInString(std::string_view line)
{
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inString && line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            inString = !inString;
    }
    return inString;
}

}  // namespace

std::string formatValue(const FileValue& value)
{
    std::string line = value.name.empty() ? "@" : quote(value.name);
    line += '=';
    if (value.type == REG_SZ && plainString(value.data)) {
        line += quote(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        // The bytes are put together low byte first, whatever the byte order of the host: 01 00 00
        // 00 becomes dword:00000001. A REG_DWORD of another size takes the hex branch, which keeps
        // its length.
        char text[20];
        const DWORD v =
            value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<DWORD>(value.data[3]) << 24;
        std::snprintf(text, sizeof text, "dword:%08x", v);
        line += text;
    } else {
        if (value.type == REG_BINARY) {
            line += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
            line += prefix;
        }
        appendHex(line, value.data);
    }
    return line;
}

bool parseFile(std::string_view text, std::vector<FileKey>& keys, std::string& error)
{
    keys.clear();
    // A UTF-8 byte order mark would otherwise make the header comparison fail.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool header = false;
    int number = 0;
    while (!text.empty()) {
        // One logical line: physical lines joined where one ends in '\' outside a string.
        const int first = number + 1;
        std::string line;
        while (true) {
            const auto end = text.find('\n');
            std::string_view physical = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++number;
            physical = trim(physical);
            if (!line.empty())
                while (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t'))
                    physical.remove_prefix(1);
            line += physical;
            // A '\' on the last line has nothing to join and stays in the text, where the data
            // readers then see it.
            if (line.empty() || line.back() != '\\' || endsInString(line) || text.empty())
                break;
            line.pop_back();
        }
        // Messages name the first physical line of a joined one, where an editor shows the value's
        // name.
        const std::string where = "line " + std::to_string(first) + ": ";

        if (line.empty() || line[0] == ';')
            continue;
        if (!header) {
            // The comparison is exact, case included, but blank lines and ';' comments may come
            // before the header.
            if (line != Header) {
                error = "the file does not start with " + std::string(Header);
                return false;
            }
            header = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                error = where + "a key name must end with ']'";
                return false;
            }
            FileKey key;
            key.line = first;
            // A lone "[" was refused by the test for ']', so the line has at least two characters
            // here and size() - 2 cannot wrap round.
            std::string_view name = std::string_view(line).substr(1, line.size() - 2);
            if (name.find('\0') != std::string_view::npos) {
                error = where + "a key name cannot hold a NUL byte";
                return false;
            }
            if (!name.empty() && name[0] == '-') {
                key.remove = true;
                name.remove_prefix(1);
            }
            key.name = std::string(name);
            // A key named twice gets two entries, kept in file order. The root is not checked
            // here; importKeys does that.
            keys.push_back(std::move(key));
            continue;
        }
        if (keys.empty()) {
            error = where + "a value comes before any [key]";
            return false;
        }
        FileValue value;
        std::string_view rest = line;
        // rest[0] exists because empty lines were skipped above. A name written "" comes out
        // empty, the same as @.
        if (rest[0] == '@') {
            rest.remove_prefix(1);
        } else if (rest[0] != '"' || !readQuoted(rest, value.name)) {
            error = where + "expected \"name\"=data or @=data";
            return false;
        }
        if (value.name.find('\0') != std::string::npos) {
            error = where + "a value name cannot hold a NUL byte";
            return false;
        }
        rest = trim(rest);
        if (rest.empty() || rest[0] != '=') {
            error = where + "expected '=' after the value name";
            return false;
        }
        if (!readData(rest.substr(1), value)) {
            error = where + "cannot read the data of " + (value.name.empty() ? "@" : quote(value.name));
            return false;
        }
        if (keys.back().remove) {
            error = where + "a deleted key cannot hold values";
            return false;
        }
        keys.back().values.push_back(std::move(value));
    }
    // Reached without a header when the text is empty or holds just blank lines and comments.
    if (!header) {
        error = "the file does not start with " + std::string(Header);
        return false;
    }
    return true;
}

}  // namespace regtool
