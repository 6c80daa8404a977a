#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "platform/Trash.h"
#include "scan/Scanner.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

class TrashHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("XDG_DATA_HOME");
        L10n::setItalianForTesting(false);
    }
    FixtureHome home;
};

}

// Every entry of the Trash's items folder was trashed by the user: hidden
// names are no system files there (they were once left out of the count,
// and a Trash holding only a trashed ".cache-old" was not offered at all).
TEST_F(TrashHome, EveryEntryIsCountedHiddenOnesToo)
{
    const QString items = Trash::itemsFolder();
    ASSERT_TRUE(items.startsWith(home.path() + '/'));
    struct Case {
        QStringList files;
        QString detail;
    };
    const Case cases[] = {
        {{".cache-old/data"}, "1 item you already trashed."},
        {{"report.pdf", ".hidden-big", ".mypy_cache/x", ".next/y"}, "4 items you already trashed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail.toStdString());
        removeTree(Trash::folder());
        for (const QString& file : c.files)
            writeFile(items + '/' + file, 4096);
        // A record is no entry.
        writeText(Trash::folder() + "/info/report.pdf.trashinfo", "[Trash Info]\nPath=/x/report.pdf\n");

        Scanner scanner;
        const QList<Candidate> found = scanner.scanTrash();
        ASSERT_EQ(found.size(), 1);
        const Candidate& trash = found.first();
        EXPECT_EQ(trash.urls, QStringList{items});
        EXPECT_EQ(trash.name, QStringLiteral("Empty the Trash"));
        EXPECT_EQ(trash.detail, c.detail);
        EXPECT_EQ(trash.category, Category::trash);
        EXPECT_EQ(trash.safety, Safety::discarded);
        EXPECT_TRUE(trash.contentsOnly);
        EXPECT_EQ(trash.minSize, 1);
        EXPECT_FALSE(scanner.needsFullDiskAccess);
        // What it will empty is what it counted.
        const auto* files = std::get_if<RemovalKind::Files>(&trash.removal);
        ASSERT_TRUE(files && files->trash);
        QStringList counted;
        for (const TrashContents::Entry& entry : files->trash->entries)
            counted.append(QString::fromUtf8(entry.name));
        counted.sort();
        QStringList expected;
        for (const QString& file : c.files)
            expected.append(file.section('/', 0, 0));
        expected.sort();
        EXPECT_EQ(counted, expected);

        const auto item = Scanner::makeItem(trash);
        ASSERT_TRUE(item.has_value());
        EXPECT_GE(item->size, 4096 * c.files.size());
    }
}

TEST_F(TrashHome, ItalianCountUsesThePlural)
{
    L10n::setItalianForTesting(true);
    for (const char* name : {"a", "b", "c"})
        writeFile(Trash::itemsFolder() + '/' + name, 10);
    Scanner scanner;
    const QList<Candidate> found = scanner.scanTrash();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().name, QStringLiteral("Svuota il Cestino"));
    EXPECT_EQ(found.first().detail, QString::fromUtf8("3 elementi che hai già cestinato."));
}

TEST_F(TrashHome, EmptyOrMissingTrashOffersNothingAndAsksForNothing)
{
    Scanner scanner;
    EXPECT_TRUE(scanner.scanTrash().isEmpty()); // no Trash folder yet
    EXPECT_FALSE(scanner.needsFullDiskAccess);

    // Records without entries are no items.
    writeText(Trash::folder() + "/info/gone.trashinfo", "[Trash Info]\nPath=/x/gone\n");
    makeDir(Trash::itemsFolder());
    EXPECT_TRUE(scanner.scanTrash().isEmpty());
    EXPECT_FALSE(scanner.needsFullDiskAccess);
}

TEST_F(TrashHome, UnlistableTrashAsksForFullDiskAccess)
{
    // A file where the folder should be cannot be listed, whoever runs the test.
    writeFile(Trash::itemsFolder(), 10);
    Scanner scanner;
    EXPECT_TRUE(scanner.scanTrash().isEmpty());
    EXPECT_TRUE(scanner.needsFullDiskAccess);
}

TEST_F(TrashHome, AppCachesSkipSystemAndListedFolders)
{
    const QString caches = home("Library/Caches");
    for (const char* folder : {"com.apple.Safari", "com.apple.", "CloudKit", "com.crashlytics", "GeoServices",
                               "Homebrew", ".hidden", "com.spotify.client", "MyTool", "com.apple"})
        writeFile(caches + '/' + folder + "/data", 10);
    writeFile(caches + "/loose-file", 10);
    makeDir(home("elsewhere/cache"));
    makeSymlink(caches + "/Linked", home("elsewhere/cache"));
    makeSymlink(caches + "/Dangling", home("elsewhere/missing"));

    Scanner scanner;
    EXPECT_EQ(sortedNames(scanner.scanAppCaches(true)),
              (QStringList{"Linked", "MyTool", "Spotify", "com.apple"}));
    const QList<Candidate> withoutBrew = scanner.scanAppCaches(false);
    EXPECT_EQ(sortedNames(withoutBrew), (QStringList{"Homebrew", "Linked", "MyTool", "Spotify", "com.apple"}));

    const Candidate* spotify = named(withoutBrew, "Spotify");
    ASSERT_NE(spotify, nullptr);
    EXPECT_EQ(spotify->urls, QStringList{caches + "/com.spotify.client"});
    EXPECT_EQ(spotify->detail, QStringLiteral("Spotify cache. Rebuilt automatically: quit the app before cleaning it."));
    EXPECT_EQ(spotify->category, Category::appCaches);
    EXPECT_EQ(spotify->safety, Safety::regenerable);
    EXPECT_FALSE(spotify->contentsOnly);
    EXPECT_FALSE(spotify->minSize.has_value());
}

TEST_F(TrashHome, AppCacheTextsInBothLanguages)
{
    writeFile(home("Library/Caches/MyTool/data"), 10);
    writeFile(home("Library/Caches/org.example.Editor.ShipIt/update.zip"), 10);

    struct Case {
        bool italian;
        const char* name;
        const char* detail;
    };
    const Case cases[] = {
        {false, "MyTool", "MyTool cache. Rebuilt automatically: quit the app before cleaning it."},
        {true, "MyTool", "Cache di MyTool. Si ricrea da sola: chiudi l'app prima di pulirla."},
        {false, "org.example.Editor.ShipIt",
         "Updates already installed or pending. The app downloads them again if needed."},
        {true, "org.example.Editor.ShipIt",
         "Aggiornamenti già installati o in attesa. L'app li riscarica se servono."},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        const QList<Candidate> items = Scanner().scanAppCaches(false);
        const Candidate* found = named(items, QString::fromUtf8(c.name));
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->detail, QString::fromUtf8(c.detail));
    }
}

TEST_F(TrashHome, AppCachesNamedAfterInstalledAppsReadOncePerScan)
{
    writeTextPlist(home("Applications/Tool Box.app/Contents/Info.plist"), {{"CFBundleIdentifier", "com.example.toolbox"}});
    writeText(home("desktop/org.example.Editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\n[Desktop Action x]\nName=Other\n");
    Applications::setFoldersForTesting({home("Applications")}, {home("desktop")});
    for (const char* folder : {"com.example.toolbox", "com.example.toolbox.ShipIt", "org.example.Editor", "net.example.later"})
        writeFile(home("Library/Caches/") + folder + "/data", 10);

    Scanner scanner;
    EXPECT_EQ(sortedNames(scanner.scanAppCaches(false)),
              (QStringList{"Editor", "Tool Box", QString::fromUtf8("Tool Box – downloaded updates"), "net.example.later"}));

    // Installed during the scan: this scan keeps what it read, the next one sees it.
    writeTextPlist(home("Applications/Later.app/Contents/Info.plist"), {{"CFBundleIdentifier", "net.example.later"}});
    EXPECT_TRUE(sortedNames(scanner.scanAppCaches(false)).contains("net.example.later"));
    EXPECT_TRUE(sortedNames(Scanner().scanAppCaches(false)).contains("Later"));
}
