// The tray's icon files, read by our own XPM reader: every file gives the picture its name promises,
// the tray art with the panel showing through; the resources load by name as on Linux; texts that are no
// XPM give no image.
#include "DesktopMachine.h"

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "win32/Gdi.h"
#include "win32/Window.h"
#include "win32/windows/GdiObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The source tree, as Wine names it (its drive Z: is the host's root).
std::filesystem::path iconFolder() { return std::filesystem::path("Z:" PELMORA_SOURCE_DIR) / "tray" / "icons"; }

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct IconFile {
    std::string name;
    std::string text;
};

std::vector<IconFile> iconFiles(const std::filesystem::path& folder)
{
    std::vector<IconFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".xpm")
            files.push_back({entry.path().filename().string(), readFile(entry.path())});
    return files;
}

// "IconEnabled-22.xpm" -> 22; 0 without a size in the name.
int sizeInName(const std::string& name)
{
    const auto dash = name.rfind('-');
    return dash == std::string::npos ? 0 : std::stoi(name.substr(dash + 1));
}

TEST(IconResources, EveryFileReadsAtTheSizeItsNameGivesWithThePanelShowingThrough)
{
    for (const auto& folder : {iconFolder(), iconFolder() / "panel"}) {
        const auto files = iconFiles(folder);
        ASSERT_FALSE(files.empty()) << folder.string();
        for (const IconFile& file : files) {
            SCOPED_TRACE(file.name);
            const platform::gdi::Image image = platform::gdi::readXpm(file.text);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width, image.height);
            if (const int size = sizeInName(file.name)) {
                EXPECT_EQ(image.width, size);
            }
            // Every pixel is fully opaque or fully transparent: the art is never blended.
            for (std::uint32_t p : image.pixels)
                ASSERT_TRUE(p >> 24 == 0 || p >> 24 == 0xFF);
            if (file.name.rfind("Icon", 0) == 0) {
                EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), 0u), 0) << "the tray art shows the panel";
            }
        }
    }
}

TEST(IconResources, TheReaderTakesColoursAndRefusesWhatIsNoXpm)
{
    const platform::gdi::Image image = platform::gdi::readXpm(
        "static const char* const x[] = {\n\"3 2 3 2\",\n\"aa c None\",\n\"bb c #FF8000\",\n\"cc c #0f0\",\n"
        "\"aabbcc\",\n\"ccbbaa\"};\n");
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0u, 0xFFFF8000u, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF8000u, 0u}));
    for (const char* text : {"", "\"2 2 1 1\"", "\"2 1 1 1\", \". c #000\", \".\"", "\"1 1 1 1\", \". c red\", \".\"",
                             "\"1 1 1 1\", \". c #000\", \"x\"", "\"0 0 0 1\""})
        EXPECT_TRUE(platform::gdi::readXpm(text).isNull()) << text;
}

TEST(IconResources, ResourcesLoadByNameAtTheStandardSize)
{
    testing_windows::DesktopMachine machine;
    std::vector<IconFile> own = iconFiles(iconFolder()), panel = iconFiles(iconFolder() / "panel");
    std::vector<platform::gdi::ResourceFile> ownFiles, panelFiles;
    for (const auto& f : own)
        ownFiles.push_back({f.name.c_str(), f.text.c_str()});
    for (const auto& f : panel)
        panelFiles.push_back({f.name.c_str(), f.text.c_str()});
    platform::gdi::addResourceFiles(ownFiles.data(), ownFiles.size(), false);
    platform::gdi::addResourceFiles(panelFiles.data(), panelFiles.size(), true);

    const HICON enabled = LoadIconA(nullptr, "iconenabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(LoadIconA(HInstance, "IconEnabled"), enabled) << "one shared icon";
    const int size = GetSystemMetrics(SM_CXICON);
    EXPECT_EQ(platform::gdi::iconImage(enabled).width, size);
    // Each panel size gets the picture drawn for it.
    for (const auto& f : panel)
        if (f.name.rfind("IconEnabled-", 0) == 0) {
            const int s = sizeInName(f.name);
            EXPECT_TRUE(platform::gdi::iconImageAt(enabled, s) == platform::gdi::readXpm(f.text)) << f.name;
        }
    EXPECT_NE(LoadIconA(nullptr, "MAINICON"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "NoSuchIcon"), nullptr);
    vcl::TIcon icon;
    try {
        icon.LoadFromResourceName(nullptr, "NoSuchIcon");
        FAIL() << "no error";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Resource NoSuchIcon not found");
    }
}

}  // namespace
