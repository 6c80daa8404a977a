/*
 * Tests the autostart login item: writing and removing its desktop entry, reading it back through
 * isEnabled, quoting the program path in Exec, and reporting failures. The constructor points
 * XDG_CONFIG_HOME into a fixture home, so every entry path lands under it. setEnabled returns an
 * empty optional on success and an error text on failure.
 */
#include "platform/LoginItem.h"
#include "AppTestSupport.h"

#include <QFile>

namespace {

using namespace AppTest;

class LoginItemTest : public ::testing::Test {
protected:
    // The environment is set before any test runs, so entryPath resolves inside the fixture for
    // every LoginItem call.
    LoginItemTest()
    {
        application();
        qputenv("XDG_CONFIG_HOME", home("config").toUtf8());
    }

    QByteArray entryText() const
    {
        QFile file(LoginItem::entryPath());
        // A missing or unopenable entry reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestSupport::FixtureHome home;
};

TEST_F(LoginItemTest, EnablingWritesTheAutostartEntryAndDisablingRemovesIt)
{
    EXPECT_EQ(LoginItem::entryPath(), home("config/autostart/pulvo.desktop"));
    EXPECT_FALSE(LoginItem::isEnabled());
    // EXPECT_FALSE checks that no error came back, which means the call succeeded.
    EXPECT_FALSE(LoginItem::setEnabled(true));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_TRUE(entryText().contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    EXPECT_FALSE(LoginItem::setEnabled(true)); // again: replaced, not duplicated
    EXPECT_FALSE(LoginItem::setEnabled(false));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_FALSE(LoginItem::setEnabled(false)); // already gone is no failure
}

TEST_F(LoginItemTest, AHiddenOrDisabledEntryDoesNotCount)
{
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        TestSupport::writeText(LoginItem::entryPath(),
                               QByteArray("[Desktop Entry]\nType=Application\nExec=pulvo\n") + line + "\n");
        EXPECT_FALSE(LoginItem::isEnabled()) << line;
    }
    // A Hidden key in another group does not count. Only the keys of [Desktop Entry] decide
    // whether the entry is enabled.
    TestSupport::writeText(LoginItem::entryPath(), "[Desktop Entry]\nExec=pulvo\n[Other]\nHidden=true\n");
    EXPECT_TRUE(LoginItem::isEnabled());
}

TEST_F(LoginItemTest, TheProgramPathIsQuotedSoNothingInItIsInterpreted)
{
    // Inside the quoted Exec value, quotes, dollars, backticks and backslashes are escaped with a
    // backslash, that backslash is then doubled as string escaping, and % is doubled.
    EXPECT_EQ(LoginItem::desktopEntry(R"(/opt/my "odd" $HOME/`x`\pulvo %u)"),
              "[Desktop Entry]\nType=Application\nName=Pulvo\n"
              R"(Exec="/opt/my \\"odd\\" \\$HOME/\\`x\\`\\\\pulvo %%u")"
              "\nIcon=pulvo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // A path with a newline produces no entry at all.
    EXPECT_FALSE(LoginItem::desktopEntry("/opt/pulvo\nExec=/bin/evil"));
}

TEST_F(LoginItemTest, AFailureIsReportedWithItsReason)
{
    // A file in place of the folder makes enabling fail with a non-empty reason and leaves the
    // item disabled.
    TestSupport::writeText(home("config/autostart"), "a file where the folder should be");
    const std::optional<QString> error = LoginItem::setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(LoginItem::isEnabled());

    TestSupport::removeTree(home("config/autostart"));
    // A non-empty folder at the entry path cannot be removed, so disabling reports an error.
    TestSupport::makeDir(home("config/autostart/pulvo.desktop")); // a folder cannot be unlinked
    TestSupport::writeText(home("config/autostart/pulvo.desktop/keep"), "x");
    EXPECT_TRUE(LoginItem::setEnabled(false));
}

// A FIFO as the entry once hung the settings sheet for good; a link to
// /dev/zero or a sparse file grew memory without end. None is an entry the
// desktop would start, so none counts as enabled.
TEST_F(LoginItemTest, AnEntryThatIsNotWhatItSeemsIsNotEnabled)
{
    // Each kind of spoiled file in turn replaces the entry, and none of them may count as enabled.
    for (const TestSupport::SpoiledFile& spoiled : TestSupport::spoiledFiles(TestSupport::ReadAs::text)) {
        SCOPED_TRACE(spoiled.what);
        TestSupport::removeTree(home("config/autostart"));
        TestSupport::makeDir(home("config/autostart"));
        spoiled.make(LoginItem::entryPath());
        EXPECT_FALSE(LoginItem::isEnabled());
    }
}

}
