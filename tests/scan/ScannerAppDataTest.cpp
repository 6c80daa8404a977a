/*
 * Tests how the scanner turns folders under a fixture home's Library/Application Support and
 * Library/Logs into cleaning candidates: which folders count as caches, how they are grouped per
 * application or browser, their order, names and details in English and Italian, and their
 * category, safety and contents-only setting. Each test builds folders in a fresh FixtureHome with
 * the TestSupport helpers, then calls Scanner::scanAppData or Scanner::scanLogs and checks the
 * candidates it returns.
 */
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "scan/Scanner.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Each test gets its own fixture home, so a scan sees only the folders that test made.
class ScannerAppData : public ::testing::Test {
protected:
    FixtureHome home;
    // English is set again before every test, because a test that switches to Italian would
    // otherwise leave the next one reading Italian names and details.
    void SetUp() override { L10n::setItalianForTesting(false); }
    // The application data folder of the fixture home, where scanAppData looks.
    QString support(const QString& relative) const { return home("Library/Application Support/" + relative); }
};

}

TEST_F(ScannerAppData, InternalCachesOfAnApplicationFolder)
{
    makeDir(support("Slack/GPUCache"));
    makeDir(support("Slack/Cache"));
    makeDir(support("Slack/Service Worker/CacheStorage"));
    makeDir(support("Slack/Crashpad/completed"));
    makeDir(support("Slack/storage"));
    makeDir(support("Quiet/Preferences"));   // none of the names
    writeFile(support("Quiet/Cache"), 10);   // a file is no cache folder
    writeFile(support("Cache"), 10);         // a plain file in the folder itself
    // This cache folder lies outside Application Support and is reached only through the link made
    // below.
    makeDir(home("elsewhere/Code Cache"));
    makeSymlink(support("Linked"), home("elsewhere"));

    const QList<Candidate> items = Scanner::scanAppData();
    // Two items are expected: Slack's and the linked folder's. Quiet has no cache folder, and the
    // plain Cache file at the top gives no item.
    ASSERT_EQ(items.size(), 2);
    const Candidate* slack = named(items, QStringLiteral("Slack – internal caches"));
    ASSERT_NE(slack, nullptr);
    // In the order of the names, whatever the disk lists first.
    EXPECT_EQ(slack->urls, (QStringList{support("Slack/Cache"), support("Slack/GPUCache"),
                                        support("Slack/Service Worker/CacheStorage"), support("Slack/Crashpad/completed")}));
    EXPECT_EQ(slack->detail,
              QStringLiteral("App caches (Cache, GPUCache, CacheStorage, completed). Rebuilt automatically: quit the app first."));
    EXPECT_EQ(slack->category, Category::appData);
    EXPECT_EQ(slack->safety, Safety::regenerable);
    EXPECT_FALSE(slack->contentsOnly);

    // A linked application folder is followed.
    const Candidate* linked = named(items, QStringLiteral("Linked – internal caches"));
    ASSERT_NE(linked, nullptr);
    // Only the one cache folder seen through the link is listed, under its linked path.
    EXPECT_EQ(linked->urls, QStringList{support("Linked/Code Cache")});

    // The same folders scanned again in Italian should give a translated name and detail.
    L10n::setItalianForTesting(true);
    const QList<Candidate> italianItems = Scanner::scanAppData();
    const Candidate* italian = named(italianItems, QStringLiteral("Slack – cache interne"));
    ASSERT_NE(italian, nullptr);
    EXPECT_EQ(italian->detail,
              QStringLiteral("Cache dell'app (Cache, GPUCache, CacheStorage, completed). Si ricreano: chiudi l'app prima."));
}

TEST_F(ScannerAppData, BrowserProfilesPooledPerBrowser)
{
    makeDir(support("Google/Chrome/Default/Cache"));
    makeDir(support("Google/Chrome/Default/Code Cache"));
    makeDir(support("Google/Chrome/Profile 1/Cache"));
    makeDir(support("Google/Chrome/Profile 1/Code Cache"));
    // "System Profile" and "Profile1" are not counted as profiles, as the count of four URLs below
    // confirms.
    makeDir(support("Google/Chrome/System Profile/Cache"));
    makeDir(support("Google/Chrome/Profile1/Cache"));
    // Arc's profile has no cache folder, so it adds no item.
    makeDir(support("Arc/User Data/Default/Preferences"));

    const QList<Candidate> items = Scanner::scanAppData();
    // Chrome's folder "Google" holds no cache names itself, so only the browser item.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Google Chrome – profile caches"));
    EXPECT_EQ(items[0].detail, QStringLiteral("Caches of visited sites. Rebuilt automatically; quit the browser first."));
    EXPECT_EQ(QSet<QString>(items[0].urls.begin(), items[0].urls.end()),
              (QSet<QString>{support("Google/Chrome/Default/Cache"), support("Google/Chrome/Default/Code Cache"),
                             support("Google/Chrome/Profile 1/Cache"), support("Google/Chrome/Profile 1/Code Cache")}));
    // The set comparison ignores order, so the size check makes sure no URL is listed twice.
    EXPECT_EQ(items[0].urls.size(), 4);
}

TEST_F(ScannerAppData, ClaudeVirtualMachineAndBackupsFirstAndLast)
{
    makeDir(support("Claude/vm_bundles"));
    makeDir(support("Claude/Cache"));
    makeDir(support("MobileSync/Backup/00008101-001"));

    const QList<Candidate> items = Scanner::scanAppData();
    // The virtual machine comes first, Claude's caches next and the device backups last, whatever
    // the disk lists first.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].name, QStringLiteral("Claude – virtual machine"));
    EXPECT_EQ(items[0].urls, QStringList{support("Claude/vm_bundles")});
    EXPECT_EQ(items[0].detail, QStringLiteral("Environment used by Cowork in the Claude app. Downloaded again when needed."));
    EXPECT_EQ(items[0].safety, Safety::regenerable);
    EXPECT_EQ(items[1].name, QStringLiteral("Claude – internal caches"));
    EXPECT_EQ(items[2].name, QStringLiteral("iPhone and iPad backups"));
    // The whole Backup folder is one URL, and it is removed as a whole, not emptied.
    EXPECT_EQ(items[2].urls, QStringList{support("MobileSync/Backup")});
    EXPECT_EQ(items[2].safety, Safety::review);
    EXPECT_FALSE(items[2].contentsOnly);
    EXPECT_EQ(items[2].detail,
              QStringLiteral("Local device backups. Delete them only if you have another backup (for example iCloud)."));
}

TEST_F(ScannerAppData, LogsFolderContentsOnly)
{
    // With no Logs or Application Support folders yet, both scans return nothing.
    EXPECT_TRUE(Scanner::scanLogs().isEmpty());
    EXPECT_TRUE(Scanner::scanAppData().isEmpty());
    writeFile(home("Library/Logs/app.log"), 100);
    const QList<Candidate> items = Scanner::scanLogs();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].urls, QStringList{home("Library/Logs")});
    EXPECT_EQ(items[0].name, QStringLiteral("App logs"));
    EXPECT_EQ(items[0].detail, QStringLiteral("App logs and crash reports. Recreated automatically."));
    EXPECT_EQ(items[0].category, Category::logs);
    EXPECT_EQ(items[0].safety, Safety::regenerable);
    EXPECT_TRUE(items[0].contentsOnly);
    // A logs item carries no known size, minimum size, identifier or date.
    EXPECT_FALSE(items[0].knownSize || items[0].minSize || items[0].id || items[0].date);
}
