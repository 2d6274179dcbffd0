// `cmake --install` as a packager runs it: staged under DESTDIR for the prefix /usr. The tree has the
// install folder, the launchers, the menu and autostart entries, the icons, the metadata and the man
// pages, and the desktop's own validators accept what they check.
#include "Desktop.h"
#include "InstalledTree.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace std::chrono_literals;

namespace {

bool haveTool(const std::string& name) { return run({"sh", "-c", "command -v " + name}).code == 0; }

// The line of a desktop entry that starts with `key=`, without the key.
std::string entryValue(const fs::path& entry, const std::string& key)
{
    std::istringstream in(readFile(entry));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The first match of `pattern`'s group in `text`, or empty.
std::string firstMatch(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

std::string gunzip(const fs::path& file) { return run({"gzip", "-dc", file.string()}).out; }

class StagedInstall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.installLog().out << tree.installLog().err; }
    fs::path at(const std::string& installed) const { return tree.onDisk(installed); }

    InstalledTree tree{true, "/usr"};
};

TEST_F(StagedInstall, LaysOutTheInstallFolderAndTheLaunchers)
{
    for (const char* file : {"Pelmora", "Manager", "pelmora-reg", "pelmora-run"}) {
        const fs::path path = at("/usr/lib/pelmora/") / file;
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
    }
    EXPECT_GT(fs::file_size(at("/usr/lib/pelmora/confirmation.wav")), 1000u);

    // Relative links, so the tree works wherever DESTDIR put it, each to its program.
    const struct {
        const char* launcher;
        const char* program;
    } launchers[] = {{"pelmora", "Pelmora"}, {"pelmora-manager", "Manager"}, {"pelmora-reg", "pelmora-reg"}};
    for (const auto& l : launchers) {
        const fs::path link = at("/usr/bin/") / l.launcher;
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/pelmora") / l.program);
        EXPECT_EQ(fs::canonical(link), fs::canonical(at("/usr/lib/pelmora/") / l.program));
    }
    for (const char* page : {"pelmora", "pelmora-manager", "pelmora-reg", "pelmora-run"})
        EXPECT_TRUE(fs::is_regular_file(at("/usr/share/man/man1/") / (std::string(page) + ".1.gz"))) << page;
    EXPECT_TRUE(fs::is_regular_file(at("/usr/share/doc/pelmora/copyright")));
}

TEST_F(StagedInstall, EntriesNameTheInstalledProgramsAndValidate)
{
    const fs::path tray = at("/usr/share/applications/org.example.Pelmora.desktop");
    const fs::path manager = at("/usr/share/applications/org.example.Pelmora.Manager.desktop");
    const fs::path autostart = at("/etc/xdg/autostart/pelmora-run.desktop");
    EXPECT_EQ(entryValue(tray, "Exec"), "/usr/bin/pelmora");
    EXPECT_EQ(entryValue(manager, "Exec"), "/usr/bin/pelmora-manager");
    EXPECT_EQ(entryValue(autostart, "Exec"), "/usr/lib/pelmora/pelmora-run");
    // One main category each, so that each program is in one place in the menu.
    EXPECT_EQ(entryValue(manager, "Categories"), "Qt;Settings;");
    EXPECT_EQ(entryValue(tray, "Categories"), "Qt;System;Monitor;");
    for (const fs::path& entry : {tray, manager}) {
        const std::string keywords = entryValue(entry, "Keywords");
        for (const char* word : {"memory;", "RAM;", "free;"})
            EXPECT_NE(keywords.find(word), std::string::npos) << entry << ": " << keywords;
        EXPECT_FALSE(entryValue(entry, "Comment").empty()) << entry;
    }
    EXPECT_EQ(entryValue(autostart, "NoDisplay"), "true");
    EXPECT_EQ(entryValue(autostart, "TryExec"), "/usr/lib/pelmora/pelmora-run");

    // The man pages read cleanly, their dates in full included.
    if (haveTool("mandoc"))
        for (const char* page : {"pelmora", "pelmora-manager", "pelmora-reg", "pelmora-run"}) {
            const Finished lint = run({"sh", "-c", "gzip -dc \"$0\" | mandoc -T lint -W warning",
                                       at("/usr/share/man/man1/" + std::string(page) + ".1.gz").string()});
            EXPECT_EQ(lint.out + lint.err, "") << page;
        }
    if (!haveTool("desktop-file-validate") || !haveTool("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
    for (const fs::path& entry : {tray, manager, autostart}) {
        const Finished v = run({"desktop-file-validate", entry.string()});
        EXPECT_EQ(v.code, 0) << entry << "\n" << v.out << v.err;
        EXPECT_EQ(v.out.find("error"), std::string::npos) << v.out;
    }
    const Finished a = run({"appstreamcli", "validate", "--no-net",
                            at("/usr/share/metainfo/org.example.Pelmora.metainfo.xml").string()});
    EXPECT_EQ(a.code, 0) << a.out << a.err;
}

// The theme icons are the programs' own pictures, each drawn for its size: the tray monitor's chip as
// the program keeps it at that size, the Manager's module in a handful of its own colours (a picture
// scaled smoothly would have dozens of blended ones) filling most of the square's width.
TEST_F(StagedInstall, IconsDrawnForEachSize)
{
    const std::string icons = std::string(std::getenv("PELMORA_SOURCE_DIR")) + "/tray/icons/";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        const fs::path dir = at("/usr/share/icons/hicolor/" + side + "x" + side + "/apps");
        for (const char* name : {"pelmora.png", "pelmora-manager.png"}) {
            const QImage image(QString::fromStdString((dir / name).string()));
            ASSERT_FALSE(image.isNull()) << dir / name;
            EXPECT_EQ(image.size(), QSize(size, size)) << dir / name;
            EXPECT_TRUE(image.hasAlphaChannel()) << dir / name;
        }
        QImage source;
        for (const char* folder : {"theme/", "panel/", ""})
            if (source.isNull())
                source = QImage(QString::fromStdString(icons + folder + "MAINICON-" + std::to_string(size) + ".xpm"));
        const QImage tray(QString::fromStdString((dir / "pelmora.png").string()));
        EXPECT_EQ(tray.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));

        const QImage manager = QImage(QString::fromStdString((dir / "pelmora-manager.png").string()))
                                   .convertToFormat(QImage::Format_ARGB32);
        std::set<QRgb> colours;
        int left = size, right = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb p = manager.pixel(x, y);
                ASSERT_TRUE(qAlpha(p) == 0 || qAlpha(p) == 255) << x << "," << y;
                colours.insert(qAlpha(p) ? p : 0u);
                if (qAlpha(p))
                    left = std::min(left, x), right = std::max(right, x);
            }
        EXPECT_LE(colours.size(), 7u);
        EXPECT_GE(colours.size(), 5u);
        EXPECT_GE(right - left + 1, size * 7 / 8);
    }
}

// Every program answers --help (naming the settings' folder switch) and --version without starting
// anything (no settings are made), and names an option it does not know.
TEST_F(StagedInstall, CommandLineManners)
{
    for (const char* program : {"pelmora", "pelmora-manager", "pelmora-reg", "../lib/pelmora/pelmora-run"}) {
        const std::string path = at("/usr/bin/").string() + program;
        const auto env = tree.environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        const Finished help = run({path, "--help"}, env, "/", 20s);
        EXPECT_EQ(help.code, 0) << program << help.err;
        const std::string name = fs::path(program).filename();
        EXPECT_NE(help.out.find("Usage"), std::string::npos) << program << help.out;
        EXPECT_NE(help.out.find(name + " "), std::string::npos) << program << help.out;
        // The one switch a user may need: where the settings are.
        EXPECT_NE(help.out.find("PELMORA_PREFIX"), std::string::npos) << program << help.out;
        const Finished version = run({path, "--version"}, env, "/", 20s);
        EXPECT_EQ(version.code, 0) << program << version.err;
        EXPECT_EQ(version.out, name + " (Pelmora) 3.1.0\n") << program;
        const Finished wrong = run({path, "--frobnicate"}, env, "/", 20s);
        EXPECT_EQ(wrong.code, 2) << program;
        EXPECT_NE(wrong.err.find("--frobnicate"), std::string::npos) << program << wrong.err;
    }
    EXPECT_TRUE(fs::is_empty(tree.settings())) << "a program made settings while answering an option";
}

// What a user compares names one version: each program's --version, the metadata's latest release,
// the package's change log and the man pages; and one licence, MIT, in the metadata and the package's
// copyright file.
TEST_F(StagedInstall, OneVersionAndOneLicenceEverywhere)
{
    const std::string metainfo = readFile(at("/usr/share/metainfo/org.example.Pelmora.metainfo.xml"));
    const std::string version = firstMatch(metainfo, R"re(<release version="([^"]+)" date="\d{4}-\d\d-\d\d")re");
    EXPECT_EQ(version, "3.1.0") << metainfo;
    const auto env = tree.environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    for (const char* program : {"Pelmora", "Manager", "pelmora-reg", "pelmora-run"})
        EXPECT_EQ(run({(tree.installFolder() / program).string(), "--version"}, env, "/", 20s).out,
                  std::string(program) + " (Pelmora) " + version + "\n");
    EXPECT_EQ(firstMatch(gunzip(at("/usr/share/doc/pelmora/changelog.gz")), R"(^pelmora \(([^)]+)\))"), version);
    for (const char* page : {"pelmora", "pelmora-manager", "pelmora-reg", "pelmora-run"})
        EXPECT_EQ(firstMatch(gunzip(at("/usr/share/man/man1/") / (std::string(page) + ".1.gz")),
                             R"re(^\.TH \S+ 1 "[^"]*" "Pelmora ([^"]+)")re"),
                  version)
            << page;

    EXPECT_EQ(firstMatch(metainfo, "<project_license>([^<]*)</project_license>"), "MIT");
    const std::string copyright = readFile(at("/usr/share/doc/pelmora/copyright"));
    EXPECT_EQ(firstMatch(copyright, "\nFiles: \\*\nCopyright: [^\n]*\nLicense: (\\S+)\n"), "Expat") << copyright;
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos) << copyright;
}

// Each program's windows carry the class its menu entry's StartupWMClass names, however it was started
// (the entries start them through the links in bin/, named otherwise), so that the desktop puts its
// windows under its entry. The tray monitor has no main window: its icon in an XEmbed tray is one of
// its windows, and its menu and boxes are others, all of one class.
TEST_F(StagedInstall, WindowsCarryTheClassTheirEntriesName)
{
    if (!testing_machine::Desktop::toolsInstalled())
        GTEST_SKIP() << "Xvfb, trayer or the X tools are not installed";
    testing_machine::Desktop desktop;
    desktop.startTrayHost();
    const struct {
        const char* entry;
        const char* launcher;
    } programs[] = {{"org.example.Pelmora.desktop", "pelmora"}, {"org.example.Pelmora.Manager.desktop", "pelmora-manager"}};
    for (const auto& p : programs) {
        const std::string wmClass = entryValue(at("/usr/share/applications/") / p.entry, "StartupWMClass");
        ASSERT_FALSE(wmClass.empty()) << p.entry;
        const fs::path log = tree.root() / (std::string(p.launcher) + ".log");
        const pid_t pid = desktop.start(at("/usr/bin/") / p.launcher, {}, tree.root(), tree.environment(), log);
        const bool shown = testing_machine::Desktop::waitFor(
            [&] {
                // xdotool matches classes regardless of case; the class must be the very one named.
                const auto visible = desktop.visibleWindowsByClass("^" + wmClass + "$");
                for (const testing_machine::XWindow& w : desktop.windowTree())
                    if (w.wmClass == wmClass && std::find(visible.begin(), visible.end(), w.id) != visible.end() &&
                        desktop.windowPid(w.id) == pid)
                        return true;
                return false;
            },
            30s);
        EXPECT_TRUE(shown) << p.launcher << " shows no window of class " << wmClass << "\n"
                           << desktop.run({"xwininfo", "-root", "-tree"}) << readFile(log);
    }
}

// Installed by an administrator whose umask is 077, every folder the install made lets every user in
// (the menu entries, icons, metadata and man pages are read by others' desktops), and every file is
// readable: folders and programs 0755, other files 0644.
TEST(TightUmaskInstall, EveryFolderAndFileOpenToEveryone)
{
    const mode_t before = umask(077);
    InstalledTree tree{true, "/usr/local"};
    umask(before);
    ASSERT_TRUE(tree.ok()) << tree.installLog().out << tree.installLog().err;
    const fs::path top = tree.onDisk("/");
    int folders = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        if (entry.is_symlink())
            continue;
        const int mode = static_cast<int>(entry.status().permissions());
        if (entry.is_directory()) {
            ++folders;
            EXPECT_EQ(mode, 0755) << entry.path();
        } else {
            EXPECT_TRUE(mode == 0644 || mode == 0755) << entry.path() << " " << std::oct << mode;
        }
    }
    for (const char* folder : {"/usr/local/share/applications", "/usr/local/share/icons/hicolor/16x16/apps",
                               "/usr/local/share/metainfo", "/usr/local/share/man/man1", "/usr/local/lib/pelmora"})
        EXPECT_TRUE(fs::is_directory(tree.onDisk(folder))) << folder;
    EXPECT_GT(folders, 10);
    EXPECT_EQ(static_cast<int>(fs::status(tree.onDisk("/usr/local/lib/pelmora/Pelmora")).permissions()), 0755);
}

// Started through its launcher from another folder, the tray monitor records its install folder.
TEST_F(StagedInstall, RecordsTheInstallFolderHoweverItIsStarted)
{
    const pid_t pid = spawn({at("/usr/bin/pelmora").string()}, tree.environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}),
                            tree.root(), tree.root() / "pelmora.log");
    std::string value;
    const bool recorded = waitFor(
        [&] {
            value = tree.reg({"query", "HKCU\\Software\\Pelmora", "/v", "CurrentDir"}).out;
            return value.find("REG_SZ") != std::string::npos;
        },
        30s);
    EXPECT_TRUE(recorded) << readFile(tree.root() / "pelmora.log");
    const std::string expected = "Z:" + tree.installFolder().string();
    std::string windows = expected;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_NE(value.find(windows), std::string::npos) << value;
    EXPECT_EQ(cwdOf(pid), tree.installFolder());
    end(pid);
}

}  // namespace
