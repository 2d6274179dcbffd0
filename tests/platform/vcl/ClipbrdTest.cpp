// TClipboard.Clear: empties the machine's clipboard, or raises the framework's error when the
// clipboard cannot be opened.
#include "vcl/Clipbrd.h"

#include "machine/FakeClipboard.h"
#include "Machine.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Runs Clear against a fake clipboard in three situations: it opens, it refuses, and the machine
// has none. SetUp installs a machine that only points at the fixture's fake, so TearDown puts an
// empty one in its place before the fake is destroyed.
class ClipbrdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Machine m;
        m.clipboard = &clipboard;
        platform::installMachine(m);
    }
    void TearDown() override { platform::installMachine(platform::Machine{}); }

    testing_machine::FakeClipboard clipboard;
};

TEST_F(ClipbrdTest, ClearEmptiesTheClipboard)
{
    vcl::Clipboard()->Clear();
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(vcl::Clipboard(), vcl::Clipboard());  // one object per application
}

TEST_F(ClipbrdTest, RefusedClipboardRaises)
{
    clipboard.refuse = true;
    try {
        vcl::Clipboard()->Clear();
        FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot open clipboard");
    }
    // A refusal is final: Clear tries once, does not retry, and empties nothing.
    EXPECT_EQ(clipboard.attempts, 1);
    EXPECT_EQ(clipboard.clears, 0);
}

TEST_F(ClipbrdTest, MachineWithoutClipboardRaises)
{
    platform::installMachine(platform::Machine{});
    EXPECT_THROW(vcl::Clipboard()->Clear(), vcl::Exception);
}

}  // namespace
