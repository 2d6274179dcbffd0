// The host clipboard on Qt (offscreen here): both the clipboard and, where there is one, the selection
// are emptied.
#include "host/Clipboard.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // kept to the end of the process: other tests may need widgets
}

TEST(HostClipboard, WithoutAnApplicationItCannotBeOpened)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application exists already in this process";
    platform::host::HostClipboard clipboard;
    EXPECT_FALSE(clipboard.clear());
}

TEST(HostClipboard, ClearEmptiesIt)
{
    ensureApplication();
    QClipboard* qt = QGuiApplication::clipboard();
    qt->setText("a large copied item");
    if (qt->supportsSelection())
        qt->setText("selected", QClipboard::Selection);
    ASSERT_EQ(qt->text(), "a large copied item");

    platform::host::HostClipboard clipboard;
    EXPECT_TRUE(clipboard.clear());
    EXPECT_TRUE(qt->text().isEmpty());
    if (qt->supportsSelection()) {
        EXPECT_TRUE(qt->text(QClipboard::Selection).isEmpty());
    }
}

}  // namespace
