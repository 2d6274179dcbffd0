// Whether a path could be changed by someone but the user and root: a fresh folder tree per case,
// its modes and owners set as the case says (owners other than the user's only when run as root).
#include "host/PathTrust.h"

#include "platform/PrefixFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::host::othersCanChange;

// Settles the mode with chmod, since a file made by ofstream starts out with what the umask
// leaves. Parent folders keep their umask modes, so a case that needs a certain folder mode calls
// folder() afterwards.
void plant(const fs::path& file, mode_t mode = 0755)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), mode);
}

// Works on a folder that exists already, as create_directories accepts one. chmod ignores the
// umask, so 0777 and the sticky 01777 arrive in full.
void folder(const fs::path& dir, mode_t mode)
{
    fs::create_directories(dir);
    ::chmod(dir.c_str(), mode);
}

TEST(PathTrust, FoldersAndFilesOthersCanWriteAreRefused)
{
    // The effective id is the one that new files get as their owner, so whatever plant() makes
    // belongs to this user.
    const uid_t user = ::geteuid();
    const passwd* nobody = ::getpwnam("nobody");
    // getpwnam gives null for an unknown user. The cases that dereference nobody are marked
    // needsRoot, so they run only when it is set.
    const bool asRoot = user == 0 && nobody;
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(const fs::path& base)> setUp;  // makes base/a/b/tool or what the case needs
        const char* refused;  // how the reason begins, with "@" for base; empty when the path is kept
    };
    const Case cases[] = {
        {"the user's folders, 0755", false, [](const fs::path& b) { plant(b / "a/b/tool"); }, ""},
        {"a private folder, 0700", false,
         [](const fs::path& b) {
             plant(b / "a/b/tool");
             // Runs after plant(), which needs the folder made first. The owner still gets through
             // 0700.
             folder(b / "a", 0700);
         },
         ""},
        {"a world-writable file", false, [](const fs::path& b) { plant(b / "a/b/tool", 0757); },
         "the file @/a/b/tool can be written"},
        {"a world-writable folder", false,
         [](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a", 0777);
         },
         "the folder @/a can be written"},
        {"a world-writable folder right above", false,
         [](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a/b", 0777);
         },
         "the folder @/a/b can be written"},
        {"a sticky world-writable folder above the user's folder", false,
         [](const fs::path& b) {
             plant(b / "a/b/tool");
             // In a sticky folder only an entry's owner, the folder's owner or root may rename or
             // remove the entry, so others cannot swap b for a folder of their own.
             folder(b / "a", 01777);
         },
         ""},
        {"a sticky world-writable folder holding the user's file", false,
         [](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a/b", 01777);
         },
         ""},
        {"a link to a program in a world-writable folder", false,
         [](const fs::path& b) {
             plant(b / "open/tool");
             folder(b / "open", 0777);
             fs::create_directories(b / "a/b");
             // The folders a/b are in order here. Only following the link to its target brings up
             // @/open, the folder the reason must name.
             fs::create_symlink(b / "open/tool", b / "a/b/tool");
         },
         "the folder @/open can be written"},
        {"a link into the user's own folders", false,
         [](const fs::path& b) {
             plant(b / "real/tool");
             fs::create_directories(b / "a/b");
             fs::create_symlink(b / "real/tool", b / "a/b/tool");
         },
         ""},
        {"no such file", false, [](const fs::path& b) { fs::create_directories(b / "a/b"); },
         "@/a/b/tool cannot be looked at"},
        {"a folder of another user", true,
         [&](const fs::path& b) {
             plant(b / "a/b/tool");
             // A group of -1 leaves the group as it is, so the owner is the only thing that
             // changes.
             ASSERT_EQ(::chown((b / "a").c_str(), nobody->pw_uid, -1), 0);
         },
         "@/a belongs"},
        {"a file of another user", true,
         [&](const fs::path& b) {
             plant(b / "a/b/tool");
             ASSERT_EQ(::chown((b / "a/b/tool").c_str(), nobody->pw_uid, -1), 0);
         },
         "@/a/b/tool belongs"},
        {"another user's file in a sticky world-writable folder", true,
         [&](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a/b", 01777);
             // The sticky bit is no help here, because the file's own owner can still write to it.
             ASSERT_EQ(::chown((b / "a/b/tool").c_str(), nobody->pw_uid, -1), 0);
         },
         "@/a/b/tool belongs"},
        {"root's file in a sticky world-writable folder of root's", true,
         [&](const fs::path& b) {
             // Needs no chown: the case runs as root, so root already owns everything planted.
             plant(b / "a/b/tool");
             folder(b / "a/b", 01777);
         },
         ""},
        {"a folder writable by a group with another member", true,
         [&](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a", 0775);
             // The primary group of nobody has a member besides the user, so the group's write bit
             // in 0775 counts.
             ASSERT_EQ(::chown((b / "a").c_str(), -1, nobody->pw_gid), 0);
         },
         "the folder @/a can be written"},
        {"a folder writable by root's group alone", true,
         [&](const fs::path& b) {
             plant(b / "a/b/tool");
             folder(b / "a", 0775);
             // Same mode 0775 as the case before, and only the group differs.
             ASSERT_EQ(::chown((b / "a").c_str(), -1, 0), 0);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !asRoot)
            continue;
        pelmora_test::TempDir temp;
        c.setUp(temp.path());
        const auto problem = othersCanChange(temp.path() / "a/b/tool", user);
        std::string expected = c.refused;
        // With a base of /tmp/x, "the folder @/a can be written" becomes "the folder /tmp/x/a can
        // be written". One replacement is enough, as no reason has a second "@".
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, temp.path().string());
        // Only the beginning of the reason is compared, which leaves the rest of its wording free.
        // A path wrongly kept gives "" and fails the comparison.
        if (expected.empty())
            EXPECT_FALSE(problem) << *problem;
        else
            EXPECT_EQ(problem.value_or("").substr(0, expected.size()), expected);
    }
    // Skips only after the loop, so the cases that need no root have run and their failures still
    // count.
    if (!asRoot)
        GTEST_SKIP() << "the cases with other owners need root and the user nobody";
}

}  // namespace
