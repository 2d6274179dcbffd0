// The tray program's icon resources: each loads by name at the standard size, with a transparent
// background and no more than 16 colours; busy is mostly red; disabled is crossed out corner to corner.
#include "machine/FakeDisplay.h"
#include "Machine.h"
#include "vcl/Graphics.h"
#include "win32/Gdi.h"
#include "win32/GdiObjects.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <string>

namespace {

struct Counts {
    int transparent = 0, red = 0, opaque = 0, black = 0;
    std::set<QRgb> colours;
};

Counts count(const QImage& image)
{
    Counts c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0) {
                ++c.transparent;
                continue;
            }
            ++c.opaque;
            c.black += (p & 0xFFFFFFu) == 0;
            c.colours.insert(p);
            c.red += qRed(p) >= 0x80 && qGreen(p) == 0 && qBlue(p) == 0;
        }
    return c;
}

class IconResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = platform::machine();
        platform::Machine m;
        m.display = &display;
        display.metrics = {{SM_CXICON, 32}, {SM_CYICON, 32}};
        platform::installMachine(m);
    }
    void TearDown() override { platform::installMachine(m_saved); }
    testing_machine::FakeDisplay display;

private:
    platform::Machine m_saved;
};

TEST_F(IconResources, EachLoadsAtTheStandardSize)
{
    struct Case {
        const char* name;
        int drawnAt;  // the size the picture was drawn at
    };
    for (const Case& c : {Case{"IconEnabled", 32}, Case{"IconEnabledBusy", 16}, Case{"IconDisabled", 32},
                          Case{"IconDisabledBusy", 16}, Case{"MAINICON", 48}}) {
        const auto images = platform::gdi::iconResource(c.name);
        ASSERT_FALSE(images.empty()) << c.name;
        EXPECT_EQ(images.front().width(), c.drawnAt) << c.name;

        vcl::TIcon icon;
        icon.LoadFromResourceName(HInstance, c.name);
        EXPECT_EQ(icon.Width(), 32) << c.name;
        EXPECT_EQ(icon.Height(), 32) << c.name;
        const Counts counts = count(icon.Image());
        EXPECT_EQ(qAlpha(icon.Image().pixel(16, 31)), 0) << c.name << ": the bottom edge is background";
        EXPECT_GT(counts.transparent, 200) << c.name;
        EXPECT_LE(counts.colours.size(), 16u) << c.name;
    }
    // The main icon comes in three sizes.
    const auto main = platform::gdi::iconResource("mainicon");
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[1].width(), 32);
    EXPECT_EQ(main[2].width(), 16);
}

TEST_F(IconResources, ALoadedResourceIsSharedAndSurvivesItsIcons)
{
    HICON first = LoadIconA(HInstance, "IconEnabled");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadIconA(HInstance, "ICONENABLED"), first);
    {
        vcl::TIcon icon;
        icon.SetHandle(first);
    }
    EXPECT_FALSE(platform::gdi::iconImage(first).isNull());
    EXPECT_EQ(LoadIconA(nullptr, "IconEnabled"), first);  // the program is the only module
    EXPECT_EQ(LoadIconA(HInstance, "NoSuchIcon"), nullptr);
}

TEST_F(IconResources, BusyIsRedAndDisabledIsCrossedOut)
{
    for (const char* name : {"IconEnabledBusy", "IconDisabledBusy"}) {
        // Outlines and the X aside, the picture is mostly red.
        const Counts c = count(platform::gdi::iconResource(name).front());
        EXPECT_GT(c.red * 2, c.opaque - c.black) << name;
    }
    EXPECT_EQ(count(platform::gdi::iconResource("IconEnabled").front()).red, 0);
    for (const char* name : {"IconDisabled", "IconDisabledBusy"}) {
        const QImage image = platform::gdi::iconResource(name).front();
        const int n = image.width();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(image.pixel(i, i), 0xFF000000u) << name << " at " << i;
            EXPECT_EQ(image.pixel(n - 1 - i, i), 0xFF000000u) << name << " at " << i;
        }
    }
}

// A panel asks for its sizes again and again (the icon is handed over every second): the pictures are
// decoded once, and every request after the first hands back the very same images.
TEST_F(IconResources, ThePicturesAreDecodedOnce)
{
    const HICON icon = LoadIconA(HInstance, "IconEnabled");
    ASSERT_NE(icon, nullptr);
    for (int size : {16, 22, 48}) {
        const QImage first = platform::gdi::iconImageAt(icon, size);
        ASSERT_EQ(first.width(), size);
        EXPECT_EQ(platform::gdi::iconImageAt(icon, size).cacheKey(), first.cacheKey()) << size;
    }
    const auto first = platform::gdi::iconResource("MAINICON");
    const auto again = platform::gdi::iconResource("mainicon");
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(again[i].cacheKey(), first[i].cacheKey()) << i;
}

}  // namespace
