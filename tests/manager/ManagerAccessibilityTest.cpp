// The real Manager as a screen reader meets it: on a real X display (Xvfb) with an accessibility bus of
// its own (a private session bus and at-spi-bus-launcher, never the machine's), its accessible objects
// read with an AT-SPI client, and the keyboard alone (xdotool) used to go through every page, choose a
// sound file in the real file chooser and follow a link to a stand-in opener.
#include "Desktop.h"
#include "SmallMachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One accessible object as the client prints it.
struct Node {
    std::string role, name, description;
    bool showing = false, focusable = false, focused = false;
    std::string value, valueText, text;
};

// The roles of the controls a user works with: each of them, where it shows, needs a name.
bool isControl(const Node& n)
{
    static const char* const kRoles[] = {"slider", "spin button", "text",      "combo box",
                                         "link",   "push button", "check box", "page tab"};
    for (const char* role : kRoles)
        if (n.role == role)
            return n.focusable;
    return false;
}

class ManagerAccessibility : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const char* bin = std::getenv("PELMORA_BIN_DIR");
        const char* source = std::getenv("PELMORA_SOURCE_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "Manager") || !source)
            GTEST_SKIP() << "PELMORA_BIN_DIR has no Manager";
        for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
            if (!fs::exists(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        m_bin = bin;
        m_client = fs::path(source) / "tests" / "manager" / "accessibility_tree.py";
        std::string pattern = (fs::temp_directory_path() / "pelmora-a11y-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        writeSmallMachine(m_root / "proc");
        // The desktop's opener, a stand-in first on PATH that records what it was given.
        fs::create_directories(m_root / "bin");
        std::ofstream(m_root / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (m_root / "opened.txt").string() << "'\n";
        fs::permissions(m_root / "bin" / "xdg-open", fs::perms::owner_all);

        m_desktop = std::make_unique<testing_machine::Desktop>();
        // The session bus and, on it, the launcher of the accessibility bus: both private to this test.
        m_bus = "unix:path=" + (m_root / "bus").string();
        m_desktop->start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + m_bus},
                         "/", {}, m_root / "dbus.log");
        ASSERT_TRUE(testing_machine::Desktop::waitFor([&] { return fs::exists(m_root / "bus"); }, 10s));
        m_desktop->start("/usr/libexec/at-spi-bus-launcher", {}, "/", {{"DBUS_SESSION_BUS_ADDRESS", m_bus}},
                         m_root / "at-spi.log");
    }

    void TearDown() override
    {
        m_desktop.reset();
        std::error_code ec;
        if (!m_root.empty())
            fs::remove_all(m_root, ec);
    }

    pid_t startManager()
    {
        return m_desktop->start(m_bin / "Manager", {}, m_bin,
                                {{"PELMORA_PREFIX", (m_root / "prefix").string()},
                                 {"PELMORA_PROC", (m_root / "proc").string()},
                                 {"PATH", (m_root / "bin").string() + ":" + std::getenv("PATH")},
                                 {"DBUS_SESSION_BUS_ADDRESS", m_bus},
                                 {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}},
                                m_root / "manager.log");
    }

    // Every accessible object on the bus.
    std::vector<Node> tree() const
    {
        std::vector<Node> nodes;
        std::istringstream out(
            m_desktop->run({"DBUS_SESSION_BUS_ADDRESS=" + m_bus, "/usr/bin/python3", m_client.string()}));
        for (std::string line; std::getline(out, line);) {
            std::vector<std::string> f;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                f.push_back(line.substr(start, tab - start));
            f.push_back(line.substr(start));
            if (f.size() != 9)
                continue;
            nodes.push_back({f[0], f[1], f[2], f[3] == "1", f[4] == "1", f[5] == "1", f[6], f[7], f[8]});
        }
        return nodes;
    }

    static const Node* find(const std::vector<Node>& nodes, const std::string& role, const std::string& name)
    {
        for (const Node& n : nodes)
            if (n.role == role && n.name == name && n.showing)
                return &n;
        return nullptr;
    }
    // The control with the focus. The current tab reads as focused too, so it counts only when no
    // control on the page has the focus.
    static const Node* focused(const std::vector<Node>& nodes)
    {
        const Node* tab = nullptr;
        for (const Node& n : nodes) {
            if (!n.focused || n.role == "frame" || n.role == "application" || n.role == "filler")
                continue;
            if (n.role != "page tab" && n.role != "page tab list")
                return &n;
            if (!tab)
                tab = &n;
        }
        return tab;
    }

    // Presses Tab until the focus comes to the control of `role` and `name` (at most `limit` times).
    ::testing::AssertionResult tabTo(const std::string& role, const std::string& name, int limit = 20)
    {
        std::string visited;
        for (int i = 0; i < limit; ++i) {
            key("Tab");
            const auto nodes = tree();
            const Node* f = focused(nodes);
            if (f && f->role == role && f->name == name)
                return ::testing::AssertionSuccess();
            visited += f ? "[" + f->role + " " + f->name + "] " : "[nothing] ";
        }
        return ::testing::AssertionFailure() << "Tab visited " << visited;
    }

    void key(const std::string& keys) const { m_desktop->run({"xdotool", "key", "--delay", "40", keys}); }

    std::string storedMusic() const
    {
        std::istringstream out(
            m_desktop->run({"PELMORA_PREFIX=" + (m_root / "prefix").string(), (m_bin / "pelmora-reg").string(),
                            "query", "HKCU\\Software\\Pelmora", "/v", "Music"}));
        for (std::string line; std::getline(out, line);)
            if (auto at = line.find("REG_SZ"); at != std::string::npos)
                return line.substr(line.find_first_not_of(' ', at + 6));
        return {};
    }

    fs::path m_bin, m_client, m_root;
    std::string m_bus;
    std::unique_ptr<testing_machine::Desktop> m_desktop;
};

TEST_F(ManagerAccessibility, EveryControlIsNamedAndEveryActionIsReachableFromTheKeyboard)
{
    const pid_t manager = startManager();
    std::string window;
    ASSERT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const auto ids = m_desktop->windowsByName("Pelmora Manager");
            window = ids.empty() ? "" : ids.front();
            return !window.empty();
        },
        20s))
        << "the window did not appear";
    // The keyboard's focus on the window, as a window manager gives it; from here on only keys.
    m_desktop->run({"xdotool", "windowfocus", "--sync", window});
    ASSERT_TRUE(testing_machine::Desktop::waitFor([&] { return find(tree(), "page tab", "Pelmora"); }, 20s))
        << "the Manager is not on the accessibility bus";

    // --- Every page, turned with Ctrl+Tab from whatever has the focus: no control without a name, and
    // the sliders announce the figures they stand for (this 64 MB machine's defaults).
    struct Slider {
        const char* name;
        const char* value;
        const char* valueText;
        int pair; // its description
    };
    struct Shown {
        const char* role;
        const char* name;
        const char* value; // a spin button's number; empty where the control has no value
        const char* text;  // what it reads as its text: a field's number, a list's item (null: any)
    };
    struct Page {
        const char* tab;
        std::vector<Slider> sliders;
        std::vector<std::string> named; // other controls that must be there under these names
        std::vector<Shown> shown;       // fields and lists, with what they say
    };
    const Page pages[] = {
        {"Pelmora",
         {{"Target Free RAM (MB)", "16", "16 MB", 2}, {"Minimum Free RAM (MB)", "4", "4 MB", 3}},
         {"Free up (MB)", "Free up every (minutes)", "Recover RAM if only the CPU usage below (%)",
          "Pop up menu free ups, first (MB)", "Pop up menu free ups, second (MB)",
          "Pop up menu free ups, third (MB)", "Automatic", "Apply", "Cancel"},
         {{"spin button", "Free up (MB)", "2", "2"},
          {"spin button", "Free up every (minutes)", "3", "3"},
          {"spin button", "Recover RAM if only the CPU usage below (%)", "90", "90"},
          {"spin button", "Pop up menu free ups, first (MB)", "16", "16"},
          {"label", "Recover RAM if only the CPU usage below (%)", "", nullptr}}},
        {"Options", {}, {"Sound file", "Choose the sound file", "Make a sound when freeing up RAM"}, {}},
        {"Disk Cache",
         {{"Minimum Cache Size (kb)", "0", "0 kb", 14},
          {"Maximum Cache Size (kb)", "0", "0 kb", 15},
          {"Chunk Size (kb)", "0", "0 kb", 16}},
         {"Your system profile is"},
         {{"combo box", "Your system profile is", "", "User Defined"}}},
        {"File Cache",
         {{"Name Cache (entries)", "677", "677", 17}, {"Directory Cache (entries)", "32", "32", 18}},
         {"Typical Role of this Computer"},
         {{"combo box", "Typical Role of this Computer", "", "Desktop Computer"}}},
        {"Tweak", {}, {"Contiguous file allocation size"}, {}},
        {"Quorvia 2.1", {}, {"Download/upgrade now! Free!"}, {}},
        {"About", {}, {"pelmora@example.org", "https://pelmora.example.org/"}, {}},
    };
    const char* const kDescriptions[] = {
        "",
        "",
        "Define amounts of RAM that Pelmora will try to recover when the minimum level is reached. Usually, it is "
        "about 1/4 of your RAM",
        "Define the minimum level whitch Pelmora will start recover your RAM when it is reached. Usually, it is "
        "about 1/16 of your RAM",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "Use this slide bar to define the minimum cache size. Usually, you can set it up to 1/8 of total RAM "
        "installed.",
        "Use this slide bar to define the maximum cache size. Usually, you can set it up to 1/4 of total RAM "
        "installed.",
        "If you frequantly use multimedia application which require large amounts of RAM, you can try to set it "
        "to 1024 kb, else try 512 kb.",
        "Use this slide bar to define the name cache size.",
        "Use this slide bar to define the directory cache size.",
    };
    key("Tab"); // off the window into its first control
    for (std::size_t p = 0; p < std::size(pages); ++p) {
        const Page& page = pages[p];
        SCOPED_TRACE(page.tab);
        if (p > 0)
            key("ctrl+Tab");
        std::vector<Node> nodes;
        // The page shown is this page: its own named controls are showing.
        ASSERT_TRUE(testing_machine::Desktop::waitFor(
            [&] {
                nodes = tree();
                for (const std::string& name : page.named)
                    if (std::none_of(nodes.begin(), nodes.end(),
                                     [&](const Node& n) { return n.showing && n.name == name && isControl(n); }))
                        return false;
                return true;
            },
            10s))
            << "a control of the page is missing or unnamed";
        for (const Node& n : nodes) {
            if (n.showing && isControl(n)) {
                EXPECT_FALSE(n.name.empty()) << "a nameless " << n.role << " (value " << n.value << n.text << ")";
            }
        }
        // The page is a property page named by its caption, which a reader names as the focus comes
        // onto it.
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) {
            return n.showing && n.name == page.tab && n.role != "page tab";
        })) << "the page has no name";
        EXPECT_FALSE(std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.role == "layered pane"; }));
        for (const Shown& c : page.shown) {
            const Node* n = find(nodes, c.role, c.name);
            ASSERT_NE(n, nullptr) << c.role << " " << c.name;
            EXPECT_EQ(n->value, c.value) << c.name;
            if (c.text)
                EXPECT_EQ(n->text, c.text) << c.name;
        }
        for (const Slider& s : page.sliders) {
            const Node* slider = find(nodes, "slider", s.name);
            ASSERT_NE(slider, nullptr) << s.name;
            EXPECT_EQ(slider->value, s.value) << s.name;
            // The figure with its unit, where the bridge passes a value's text on.
            if (!slider->valueText.empty()) {
                EXPECT_EQ(slider->valueText, s.valueText) << s.name;
            }
            EXPECT_EQ(slider->description, kDescriptions[s.pair]) << s.name;
        }
    }

    // --- A value set from the keyboard: End on the File Cache's name cache, 12 positions of 512.
    key("ctrl+shift+Tab");
    key("ctrl+shift+Tab");
    key("ctrl+shift+Tab");
    ASSERT_TRUE(tabTo("slider", "Name Cache (entries)"));
    // The Description box follows the focus as it follows the pointer.
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] { return find(tree(), "label", "Use this slide bar to define the name cache size."); }, 5s));
    key("End");
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const auto nodes = tree();
            const Node* s = find(nodes, "slider", "Name Cache (entries)");
            return s && s->value == "6144";
        },
        5s))
        << "the slider does not announce the size set";
    // Page Down: a page of the slider (0..12 in steps of 2: one step), as the platform's track bars.
    key("Next");
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const Node* s = find(tree(), "slider", "Name Cache (entries)");
            return s && s->value == "5120";
        },
        5s));

    // --- Escape on the open list closes the list alone; the window stays, and so does the change.
    ASSERT_TRUE(tabTo("combo box", "Typical Role of this Computer"));
    key("alt+Down");
    ASSERT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const auto nodes = tree();
            const Node* combo = find(nodes, "combo box", "Typical Role of this Computer");
            return combo && !combo->focused;
        },
        5s))
        << "the list did not open";
    key("Escape");
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const auto nodes = tree();
            const Node* combo = find(nodes, "combo box", "Typical Role of this Computer");
            return combo && combo->focused && combo->text == "User Defined";
        },
        5s))
        << "the focus is not back on the closed list";
    EXPECT_FALSE(m_desktop->windowsByName("Pelmora Manager").empty()) << "Escape on the open list closed the window";
    if (const char* out = std::getenv("PELMORA_BUILD_DIR"))
        m_desktop->screenshot(fs::path(out) / "manager-keyboard-focus.png", window);

    // --- A sound file chosen with the keyboard alone, in the real file chooser.
    const fs::path sound = m_root / "ding.wav";
    std::ofstream(sound) << "RIFF";
    key("ctrl+shift+Tab");
    key("ctrl+shift+Tab");
    ASSERT_TRUE(tabTo("check box", "Make a sound when freeing up RAM"));
    key("space");
    ASSERT_TRUE(tabTo("push button", "Choose the sound file"));
    key("space");
    // The chooser is open when its file name field has the focus.
    const bool chooser = testing_machine::Desktop::waitFor(
        [&] {
            const auto nodes = tree();
            return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.role == "dialog"; }) &&
                   std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
                       return n.focused && n.role == "text" && n.name != "Sound file";
                   });
        },
        10s);
    if (!chooser)
        m_desktop->screenshot(m_root.parent_path() / "pelmora-a11y-chooser-failed.png");
    ASSERT_TRUE(chooser) << "no file chooser";
    m_desktop->run({"xdotool", "type", "--delay", "20", sound.string()});
    key("Return");
    const std::string windowsPath = "Z:" + [&] {
        std::string s = sound.string();
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    }();
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            const auto nodes = tree();
            const Node* field = find(nodes, "text", "Sound file");
            return field && field->text == windowsPath;
        },
        10s))
        << "the chosen file is not in the field";
    // The closed chooser hands the keyboard back to the window, as a window manager does.
    m_desktop->run({"xdotool", "windowfocus", "--sync", window});
    key("alt+a"); // Apply
    EXPECT_TRUE(testing_machine::Desktop::waitFor([&] { return storedMusic() == windowsPath; }, 10s));
    // The name cache changed: Apply asks for a restart, and Escape answers No.
    ASSERT_TRUE(
        testing_machine::Desktop::waitFor([&] { return !m_desktop->windowsByName("^Confirm$").empty(); }, 10s))
        << "no restart question";
    m_desktop->run({"xdotool", "windowfocus", "--sync", m_desktop->windowsByName("^Confirm$").front()});
    key("Escape");
    ASSERT_TRUE(
        testing_machine::Desktop::waitFor([&] { return m_desktop->windowsByName("^Confirm$").empty(); }, 10s));
    m_desktop->run({"xdotool", "windowfocus", "--sync", window});

    // --- A link followed from the keyboard: back past the first page to the last, the author's address.
    key("ctrl+shift+Tab");
    key("ctrl+shift+Tab");
    ASSERT_TRUE(tabTo("link", "pelmora@example.org"));
    key("Return");
    std::string opened;
    EXPECT_TRUE(testing_machine::Desktop::waitFor(
        [&] {
            std::ifstream in(m_root / "opened.txt");
            opened.assign(std::istreambuf_iterator<char>(in), {});
            return opened == "mailto:pelmora@example.org\n";
        },
        10s))
        << opened;

    // --- Escape is Cancel: the window closes and the program ends.
    key("Escape");
    EXPECT_EQ(m_desktop->wait(manager, 20s), 0);
}

} // namespace
