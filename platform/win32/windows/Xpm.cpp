// Our small XPM reader, for the icon resources compiled into the program: the images the icon maker
// writes (one or more characters a pixel, colours as #RRGGBB, #RGB or None).
#include "win32/windows/GdiObjects.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace platform::gdi {

namespace {

// The C strings of the text, in order: XPM is a C array of strings (comments outside them skipped).
std::vector<std::string> strings(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (text[i] == '"') {
            std::string s;
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                s += text[i++];
            }
            ++i;
            out.push_back(std::move(s));
        } else {
            ++i;
        }
    }
    // Only the text itself, no C around it (one string a line).
    if (out.empty() && !text.empty()) {
        std::istringstream lines{std::string(text)};
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
    }
    return out;
}

// 0xAARRGGBB for a colour value, or nullopt for one we cannot read.
bool parseColour(const std::string& value, std::uint32_t& pixel)
{
    std::string v;
    for (char c : value)
        v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "none") {
        pixel = 0;
        return true;
    }
    if (v.empty() || v[0] != '#' || !std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    const std::string hex = v.substr(1);
    if (hex.size() == 3) {
        unsigned rgb = std::stoul(hex, nullptr, 16);
        const unsigned r = (rgb >> 8 & 0xF) * 0x11, g = (rgb >> 4 & 0xF) * 0x11, b = (rgb & 0xF) * 0x11;
        pixel = 0xFF000000u | r << 16 | g << 8 | b;
        return true;
    }
    if (hex.size() == 6) {
        pixel = 0xFF000000u | static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        return true;
    }
    return false;
}

}  // namespace

Image readXpm(std::string_view text)
{
    const std::vector<std::string> s = strings(text);
    if (s.empty())
        return Image();
    int width = 0, height = 0, colours = 0, perPixel = 0;
    std::istringstream header(s[0]);
    if (!(header >> width >> height >> colours >> perPixel) || width <= 0 || height <= 0 || colours <= 0 ||
        perPixel <= 0 || s.size() < 1 + static_cast<std::size_t>(colours) + height)
        return Image();
    std::map<std::string, std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) {
        const std::string& entry = s[1 + i];
        if (entry.size() < static_cast<std::size_t>(perPixel))
            return Image();
        std::istringstream rest(entry.substr(perPixel));
        std::string word, value;
        bool found = false;
        while (rest >> word)
            if (word == "c" && rest >> value) {
                found = true;
                break;
            }
        std::uint32_t pixel = 0;
        if (!found || !parseColour(value, pixel))
            return Image();
        palette[entry.substr(0, perPixel)] = pixel;
    }
    Image image(width, height, 0);
    for (int y = 0; y < height; ++y) {
        const std::string& row = s[1 + colours + y];
        if (row.size() < static_cast<std::size_t>(width) * perPixel)
            return Image();
        for (int x = 0; x < width; ++x) {
            auto it = palette.find(row.substr(static_cast<std::size_t>(x) * perPixel, perPixel));
            if (it == palette.end())
                return Image();
            image.line(y)[x] = it->second;
        }
    }
    return image;
}

}  // namespace platform::gdi
