// ShellExecuteA: which targets reach the desktop's opener, as what, and which opener runs.
#include "platform/PrefixFixture.h"

#include "FakeProcessStarter.h"
#include "win32/ShellExecute.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pelmora_test::writeAll;

namespace {

class ShellExecuteTest : public pelmora_test::FreshPrefix {
  protected:
    void SetUp() override
    {
        FreshPrefix::SetUp();
        platform::Machine m = platform::machine();
        m.processes = &starter;
        platform::installMachine(m);
        opener = temp() / "bin" / "xdg-open";
        plant(opener, true);
    }
    static void plant(const fs::path& path, bool executable)
    {
        fs::create_directories(path.parent_path());
        writeAll(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), executable ? 0755 : 0644);
    }
    static UINT open(const char* verb, const char* target)
    {
        return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, verb, target, nullptr, nullptr, SW_SHOW)));
    }

    testing_machine::FakeProcessStarter starter;
    fs::path opener;
};

// A host path as a file link writes it: blanks escaped.
std::string escaped(const fs::path& path)
{
    std::string out;
    for (char c : path.string())
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

TEST_F(ShellExecuteTest, AddressesAndDocumentsGoToTheOpenerAsItsOneArgument)
{
    pelmora_test::ScopedEnv path("PATH", (temp() / "bin").string());
    const fs::path document = prefix().driveC() / "notes" / "read me.txt";
    plant(document, false);
    fs::create_directories(prefix().driveC() / "pictures");
    struct Case {
        const char* verb;
        std::string target;
        UINT result;            // > 32: started
        std::string argument;   // what the opener was given
    };
    const Case cases[] = {
        {"open", "mailto:pelmora@example.org", 42, "mailto:pelmora@example.org"},
        {"open", "https://pelmora.example.org/", 42, "https://pelmora.example.org/"},
        {"OPEN", "https://pelmora.example.org/a b?c=\"d\";e", 42, "https://pelmora.example.org/a b?c=\"d\";e"},
        {"open", "HTTP://pelmora.example.org/", 42, "HTTP://pelmora.example.org/"},
        // Other schemes may name handlers that run things: refused.
        {nullptr, "x-scheme+1.2:thing", SE_ERR_NOASSOC, ""},
        {"open", "smb://server/share/setup.exe", SE_ERR_NOASSOC, ""},
        {"open", "javascript:alert(1)", SE_ERR_NOASSOC, ""},
        {"open", "mailtox:a@example.org", SE_ERR_NOASSOC, ""},
        // A file link is a document: opened by its path when it is one, refused when it is a program.
        {"open", "file://" + escaped(document), 42, document.string()},
        {"open", "FILE://localhost" + escaped(document) + "?x=1#top", 42, document.string()},
        {"open", "file:" + escaped(document), 42, document.string()},
        {"open", "file:///C:/notes/read%20me.txt", 42, document.string()},
        {"open", "file:///c:/PICTURES", 42, (prefix().driveC() / "pictures").string()},
        {"open", "file://" + opener.string(), SE_ERR_NOASSOC, ""},
        {"open", "file:" + opener.string(), SE_ERR_NOASSOC, ""},
        {"open", "file:///Z:" + opener.string(), SE_ERR_NOASSOC, ""},
        {"open", "file://" + opener.string() + "%00.txt", ERROR_FILE_NOT_FOUND, ""},  // cut at the NUL: a program
        {"open", "file:///C:/notes/missing.txt", ERROR_FILE_NOT_FOUND, ""},
        {"open", "file://elsewhere" + escaped(document), ERROR_FILE_NOT_FOUND, ""},
        {"open", "file:notes/read%20me.txt", ERROR_FILE_NOT_FOUND, ""},
        {"open", "file:///C:/notes/read%2", ERROR_FILE_NOT_FOUND, ""},
        {"open", "C:\\notes\\read me.txt", 42, document.string()},
        {"open", "C:\\pictures", 42, (prefix().driveC() / "pictures").string()},
        {"open", "C:\\notes\\missing.txt", ERROR_FILE_NOT_FOUND, ""},
        {"open", "-x:--help", ERROR_FILE_NOT_FOUND, ""},    // no letter first: no address
        {"open", "1http://a", ERROR_FILE_NOT_FOUND, ""},
        {"open", "", ERROR_FILE_NOT_FOUND, ""},
        {"print", "https://pelmora.example.org/", SE_ERR_NOASSOC, ""},
        {"open", "Z:" + opener.string(), SE_ERR_NOASSOC, ""}, // a program is not opened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        starter.started.clear();
        const UINT result = open(c.verb, c.target.c_str());
        if (c.result > 32) {
            EXPECT_GT(result, 32u);
            ASSERT_EQ(starter.started.size(), 1u);
            EXPECT_EQ(starter.started[0].program, opener);
            EXPECT_EQ(starter.started[0].args, std::vector<std::string>{c.argument});
        } else {
            EXPECT_EQ(result, c.result);
            EXPECT_TRUE(starter.started.empty());
        }
    }
    EXPECT_EQ(open("open", nullptr), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

// Only absolute PATH entries are searched: an empty or relative one would find an opener planted in
// the current folder.
TEST_F(ShellExecuteTest, TheOpenerIsTheFirstOnAbsolutePathEntries)
{
    const fs::path here = temp() / "here";
    plant(here / "xdg-open", true);
    plant(temp() / "plain" / "xdg-open", false); // not executable: passed over
    const fs::path saved = fs::current_path();
    fs::current_path(here);
    {
        pelmora_test::ScopedEnv path("PATH", ":.:xdg:" + (temp() / "plain").string() + ":" + (temp() / "bin").string());
        EXPECT_GT(open("open", "mailto:a@example.org"), 32u);
        ASSERT_EQ(starter.started.size(), 1u);
        EXPECT_EQ(starter.started[0].program, opener);
    }
    {
        pelmora_test::ScopedEnv path("PATH", ":.");
        EXPECT_EQ(open("open", "mailto:a@example.org"), SE_ERR_NOASSOC);
    }
    fs::current_path(saved);
    EXPECT_EQ(starter.started.size(), 1u);

    // An opener that cannot be started.
    pelmora_test::ScopedEnv path("PATH", (temp() / "bin").string());
    starter.refuse = true;
    EXPECT_EQ(open("open", "mailto:a@example.org"), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

// A link's ".." is taken after the link, as the kernel takes it: "top/link/../x" is the x beside the
// link's target, not "top/x". The opener gets the path that was checked, resolved, never the text with
// ".." struck out, which could name another file: a program.
TEST_F(ShellExecuteTest, TheOpenerGetsThePathThatWasCheckedWithLinksResolved)
{
    pelmora_test::ScopedEnv path("PATH", (temp() / "bin").string());
    const fs::path top = prefix().driveC() / "top";
    plant(top / "deep" / "notes.txt", false);       // beside the link's target: a document
    plant(top / "notes.txt", true);                 // where ".." struck out as text leads: a program
    plant(top / "deep" / "tool", true);             // beside the target: a program
    plant(top / "tool", false);                     // and a document where the text leads
    fs::create_directories(top / "deep" / "inner");
    fs::create_symlink(top / "deep" / "inner", top / "link");
    fs::create_symlink(top / "deep" / "notes.txt", top / "shortcut.txt");
    const fs::path realDeep = fs::canonical(top / "deep");
    struct Case {
        std::string target;
        UINT result;
        std::string argument;
    };
    const Case cases[] = {
        {"file://" + (top / "link").string() + "/../notes.txt", 42, (realDeep / "notes.txt").string()},
        // A path in Windows form loses its ".." as text, before any link, as on Windows; what is
        // checked is still what is handed on.
        {"C:\\top\\link\\..\\notes.txt", SE_ERR_NOASSOC, ""},
        {"C:\\top\\link\\..\\tool", 42, (fs::canonical(top) / "tool").string()},
        {"file://" + (top / "link").string() + "/../tool", SE_ERR_NOASSOC, ""},
        {"C:\\top\\shortcut.txt", 42, (realDeep / "notes.txt").string()},
        {"file://" + (top / "deep").string() + "/./inner/../notes.txt", 42, (realDeep / "notes.txt").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        starter.started.clear();
        const UINT result = open("open", c.target.c_str());
        if (c.result > 32) {
            EXPECT_GT(result, 32u);
            ASSERT_EQ(starter.started.size(), 1u);
            EXPECT_EQ(starter.started[0].args, std::vector<std::string>{c.argument});
        } else {
            EXPECT_EQ(result, c.result);
            EXPECT_TRUE(starter.started.empty());
        }
    }
}

} // namespace
