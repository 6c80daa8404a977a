#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "platform/Trash.h"
#include "scan/Scanner.h"

#include <QFile>

#include <functional>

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
        const auto* emptied = std::get_if<RemovalKind::EmptyTrash>(&trash.removal);
        ASSERT_TRUE(emptied);
        QStringList counted;
        for (const TrashContents::Entry& entry : emptied->seen.entries)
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

// The Trash item is offered only where it can be emptied, at the place where
// the Trash really lies: through a link that stays in the home folder, but
// not where the Trash (or the data folder) lies outside it, nor where its
// items folder is a link (the scan once offered it there, and every emptying
// failed with "Blocked for safety").
TEST_F(TrashHome, TheTrashIsOfferedWhereItCanBeEmptiedAtTheRealPlace)
{
    ScratchDir outside;
    struct Case {
        const char* what;
        std::function<QString()> arrange; // the items folder where it really lies
        bool offered;
    };
    const Case cases[] = {
        {"in the data folder", [&] { return home(".local/share/Trash/files"); }, true},
        {"linked within the home folder",
         [&] {
             makeDir(home("elsewhere/Trash"));
             makeSymlink(home(".local/share/Trash"), home("elsewhere/Trash"));
             return home("elsewhere/Trash/files");
         },
         true},
        {"linked out of the home folder",
         [&] {
             makeDir(outside("Trash"));
             makeSymlink(home(".local/share/Trash"), outside("Trash"));
             return outside("Trash/files");
         },
         false},
        {"in a data folder outside the home folder",
         [&] {
             qputenv("XDG_DATA_HOME", QFile::encodeName(outside("share")));
             return outside("share/Trash/files");
         },
         false},
        {"with a linked items folder",
         [&] {
             makeDir(home("elsewhere/files"));
             makeDir(home(".local/share/Trash"));
             makeSymlink(home(".local/share/Trash/files"), home("elsewhere/files"));
             return home("elsewhere/files");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qunsetenv("XDG_DATA_HOME");
        for (const QString& path : {home(".local"), home("elsewhere"), outside("Trash"), outside("share")})
            removeTree(path);
        const QString items = c.arrange();
        writeFile(items + "/old.bin", 4096);

        Scanner scanner;
        const QList<Candidate> found = scanner.scanTrash();
        EXPECT_FALSE(scanner.needsFullDiskAccess);
        ASSERT_EQ(found.size(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(found.first().urls, QStringList{items});
        }
    }
}

// The Trash item's size is what emptying frees: the entries it counted (with
// their folder, as ever) and their records, and the records it found without
// an entry (it once counted the entries alone, half of what 5,000 small
// entries free).
TEST_F(TrashHome, TheTrashItemsSizeCountsTheRecordsThatGoWithTheEntries)
{
    const QString items = Trash::itemsFolder();
    const QString info = Trash::folder() + "/info/";
    writeFile(items + "/a.bin", 10000);
    writeFile(items + "/folder/inner.bin", 20000);
    writeText(info + "a.bin.trashinfo", "[Trash Info]\nPath=/x/a.bin\n");
    writeText(info + "folder.trashinfo", "[Trash Info]\nPath=/x/folder\n");
    writeText(info + "ghost.trashinfo", "[Trash Info]\nPath=/x/ghost\n");
    writeText(info + "notes.txt", "no record of this Trash");

    Scanner scanner;
    const QList<Candidate> found = scanner.scanTrash();
    ASSERT_EQ(found.size(), 1);
    const std::optional<CleanItem> item = Scanner::makeItem(found.first());
    ASSERT_TRUE(item.has_value());
    const qint64 freed = allocated(items) + allocated(items + "/a.bin") + allocated(items + "/folder")
        + allocated(items + "/folder/inner.bin")
        + allocated(info + "a.bin.trashinfo") + allocated(info + "folder.trashinfo") + allocated(info + "ghost.trashinfo");
    EXPECT_EQ(item->size, freed);
}
