/*
 * Exercises Scanner::scanTemporary against a fixture home whose temporary roots are redirected
 * through FS::Testing::setTempRoots: an optional user temporary folder, an optional user cache
 * folder and a shared tmp folder that is always given. Each test lays out files with chosen
 * allocated sizes and modification times, runs one scan with an age threshold in days, and checks
 * the returned Candidate list. The checks cover large entries offered on their own, small old ones
 * gathered into one trailing item, cache folders grouped by kind, and mounted file systems left
 * out. Progress texts and Italian strings are checked by passing a callback to the Scanner and
 * switching L10n before the scan.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "scan/Scanner.h"
#include "walk/TreeWalk.h"

#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Allocated sizes are whole 4 KiB blocks here: these sit just either side of the 50 MB entry floor.
constexpr qint64 justBelowEntryFloor = 12206 * 4096; // 49,995,776
constexpr qint64 justAboveEntryFloor = 12208 * 4096; // 50,003,968

// SetUp resets English texts, because several tests switch L10n to Italian. It also creates the
// three root folders T, tmp and C, so every root exists even when a test leaves it empty.
class TempRoots : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setItalianForTesting(false);
        makeDir(home("T"));
        makeDir(home("tmp"));
        makeDir(home("C"));
    }
    // userTemp and userCache choose whether T and C are passed or left as nullopt, while tmp is
    // always passed as the shared root. Every test calls this before building its Scanner.
    void useRoots(bool userTemp, bool userCache)
    {
        FS::Testing::setTempRoots(userTemp ? std::optional<QString>(home("T")) : std::nullopt,
                                  userCache ? std::optional<QString>(home("C")) : std::nullopt, home("tmp"));
    }
    // home(...) turns the relative names used below into paths inside the fixture's home folder.
    FixtureHome home;
};

}

TEST_F(TempRoots, LargeEntriesStandAloneAndOldSmallOnesAreGathered)
{
    // Only the user temporary folder T and the shared tmp are roots here; tmp stays empty.
    useRoots(true, false);
    const QDateTime tenDays = wholeSeconds(daysAgo(10));
    const QDateTime twelveDays = wholeSeconds(daysAgo(12));
    const QDateTime anHour = wholeSeconds(daysAgo(1.0 / 24));
    // Of the four loose files, old-small is old but under the floor, so it is gathered. old-big is
    // old and over the floor, so it is offered alone as temporary. recent-big is large but an hour
    // old, so it is offered for review. recent-small is neither large nor old, so it appears
    // nowhere.
    writeFile(home("T/old-small.bin"), justBelowEntryFloor, tenDays);
    writeFile(home("T/old-big.bin"), justAboveEntryFloor, tenDays);
    writeFile(home("T/recent-big.zip"), 60000000, anHour);
    writeFile(home("T/recent-small"), 1000, anHour);
    writeFile(home("T/old-dir/a"), 5000, twelveDays);
    // Writing a/ updated the folder's own time, so the folder is made old only after its contents
    // are written.
    setMTime(home("T/old-dir"), twelveDays);
    // An old folder holding one fresh file is not old.
    writeFile(home("T/mixed/fresh"), 5000, anHour);
    writeFile(home("T/mixed/stale"), 5000, twelveDays);
    setMTime(home("T/mixed"), twelveDays);
    // The link is judged as an entry of its own, by its own time, and is gathered; it does not
    // offer old-big.bin a second time.
    makeSymlink(home("T/link"), home("T/old-big.bin"));
    setMTime(home("T/link"), twelveDays);

    Scanner scanner;
    const QList<Candidate> found = scanner.scanTemporary(3);
    // The three results are old-big, recent-big and the gathered item.
    ASSERT_EQ(found.size(), 3);

    // Large entries come in listing order, the gathered item last.
    const QStringList listing = FS::contents(home("T"), true);
    EXPECT_LT(listing.indexOf(found[0].urls.first()), listing.indexOf(found[1].urls.first()));

    const Candidate* oldBig = named(found, QString::fromUtf8("Temporary folder › old-big.bin"));
    ASSERT_NE(oldBig, nullptr);
    EXPECT_EQ(oldBig->safety, Safety::temporary);
    // The detail names the kind ("File") and the age as a medium date, because the entry is past
    // the age threshold.
    EXPECT_EQ(oldBig->detail, "File (temporary). Not modified since " + Names::mediumDate(tenDays) + '.');
    EXPECT_EQ(oldBig->knownSize, justAboveEntryFloor);
    // A single entry carries its exact size and no minimum.
    EXPECT_FALSE(oldBig->minSize.has_value());
    EXPECT_EQ(oldBig->date, tenDays);
    EXPECT_EQ(oldBig->category, Category::temp);

    const Candidate* recentBig = named(found, QString::fromUtf8("Temporary folder › recent-big.zip"));
    ASSERT_NE(recentBig, nullptr);
    // A recent large entry is marked review rather than temporary, and its detail tells the user
    // to check that it is unused.
    EXPECT_EQ(recentBig->safety, Safety::review);
    EXPECT_EQ(recentBig->detail, "Archive (temporary). Modified " + Names::relativeDate(anHour)
                                     + ": delete it only if it's not in use.");

    const Candidate& gathered = found.last();
    QStringList gatheredUrls = gathered.urls;
    gatheredUrls.sort();
    // recent-small and mixed are missing: one is too new, the other holds a fresh file.
    EXPECT_EQ(gatheredUrls, (QStringList{home("T/link"), home("T/old-dir"), home("T/old-small.bin")}));
    EXPECT_EQ(gathered.name, QString::fromUtf8("Temporary folder – 3 other items"));
    EXPECT_EQ(gathered.detail, QStringLiteral("Temporary files and folders not modified for at least 3 days."));
    EXPECT_EQ(gathered.safety, Safety::temporary);
    // makeItem drops a gathered item below this 1,000,000-byte floor, as AgePhraseAndGatheredFloor
    // shows.
    EXPECT_EQ(gathered.minSize, 1000000);
    EXPECT_EQ(gathered.knownSize, FS::measure(gathered.urls).bytes);
    // The date is the newest among the gathered entries. With link and old-dir at 12 days and
    // old-small at 10, it is 10 days.
    EXPECT_EQ(gathered.date, tenDays);
    EXPECT_FALSE(gathered.id.has_value());
}

TEST_F(TempRoots, SharedTmpOffersOnlyTheUsersOwnEntries)
{
    // lchown to another owner fails for an ordinary user, so the test is skipped unless it runs as
    // root.
    if (!runningAsRoot())
        GTEST_SKIP() << "handing an entry to another user needs root";
    useRoots(true, false);
    const QDateTime old = wholeSeconds(daysAgo(10));
    for (const char* folder : {"T", "tmp"}) {
        writeFile(home(folder) + "/theirs.bin", justAboveEntryFloor, old);
        ASSERT_EQ(::lchown(QFile::encodeName(home(folder) + "/theirs.bin").constData(), 4242, 4242), 0);
        writeFile(home(folder) + "/mine.bin", justAboveEntryFloor, old);
    }
    Scanner scanner;
    QStringList names;
    for (const Candidate& c : scanner.scanTemporary(3))
        names.append(c.name);
    names.sort();
    // In the user's own folder T both files are offered. In the shared tmp, theirs.bin is left
    // out. The shared root is labelled "/tmp" whatever path it has on disk.
    EXPECT_EQ(names, (QStringList{QString::fromUtf8("/tmp › mine.bin"), QString::fromUtf8("Temporary folder › mine.bin"),
                                  QString::fromUtf8("Temporary folder › theirs.bin")}));
}

// What is mounted in a temporary folder belongs to another file system: a
// volume and a file of another place bound in are neither offered nor
// gathered, and an entry is measured without the folder of another place
// bound inside it.
TEST_F(TempRoots, WhatIsMountedThereIsNeitherOfferedNorCounted)
{
    useRoots(true, false);
    ScratchDir outside;
    const QDateTime old = wholeSeconds(daysAgo(10));
    makeDir(home("T/volume"));
    writeFile(home("T/bound.bin"), 0);
    writeFile(home("T/holder/own.bin"), 5000, old);
    makeDir(home("T/holder/inner"));
    writeFile(outside("big.bin"), justAboveEntryFloor, old);
    writeFile(outside("folder/big.bin"), justAboveEntryFloor, old);
    // Mounting needs privileges, so the test is skipped when the tmpfs cannot be mounted.
    const Mount volume(home("T/volume"), "tmpfs", "size=64m");
    if (!volume.mounted())
        GTEST_SKIP() << volume.why;
    // A zero-length bound.bin becomes the target of a file bind, and holder/inner becomes the
    // target of a folder bind. Both have their content on another file system.
    const Mount boundFile(home("T/bound.bin"), outside("big.bin"));
    const Mount inner(home("T/holder/inner"), outside("folder"));
    ASSERT_TRUE(boundFile.mounted() && inner.mounted());
    // This file is written after mounting, so it lands on the tmpfs and not in T.
    writeFile(home("T/volume/big.bin"), justAboveEntryFloor, old);
    // Times are set last, since the writes above updated the folders' times.
    for (const char* folder : {"T/volume", "T/holder/inner", "T/holder"})
        setMTime(home(folder), old);

    Scanner scanner;
    const QList<Candidate> found = scanner.scanTemporary(3);
    // volume, bound.bin and the inner mount are neither offered nor gathered. Only holder, old
    // through its own file, is gathered.
    ASSERT_EQ(found.size(), 1) << names(found).join(' ').toStdString();
    EXPECT_EQ(found[0].urls, QStringList{home("T/holder")});
    // The size holds holder and own.bin only; nothing under the bound inner folder is counted.
    EXPECT_EQ(found[0].knownSize, allocated(home("T/holder")) + allocated(home("T/holder/own.bin")));
}

TEST_F(TempRoots, KnownNamesKeepTheirOwnTexts)
{
    useRoots(false, false);
    const QDateTime old = wholeSeconds(daysAgo(10));
    // TemporaryItems is a known name, so it is offered with its own label and detail instead of
    // the generic texts.
    writeFile(home("tmp/TemporaryItems/big"), justAboveEntryFloor, old);
    setMTime(home("tmp/TemporaryItems"), old);
    // Built from getuid so the folder name matches the user running the test, as the scan expects
    // for this known name.
    const QString claude = QStringLiteral("claude-") + QString::number(::getuid());
    writeFile(home("tmp") + '/' + claude + "/session", justAboveEntryFloor, old);
    setMTime(home("tmp") + '/' + claude, old);
    writeFile(home("tmp/metro-cache"), 100, old); // small: only gathered

    struct Case {
        bool italian;
        const char* itemsName;
        const char* itemsDetail;
        const char* claudeName;
        const char* gatheredName;
    };
    const Case cases[] = {
        {false, "System temporary items", "Temporary copies created by apps while saving. Not modified since ",
         "Claude Code – temporary files", "/tmp – 1 other items"},
        {true, "File temporanei di sistema", "Copie temporanee create dalle app durante il salvataggio. Non modificato dal ",
         "Claude Code – file temporanei", "/tmp – altri 1 elementi"},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        Scanner scanner;
        const QList<Candidate> found = scanner.scanTemporary(3);
        // The three results are the two known large folders and the gathered metro-cache.
        ASSERT_EQ(found.size(), 3);
        const Candidate* items = named(found, QString::fromUtf8(c.itemsName));
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->detail, QString::fromUtf8(c.itemsDetail) + Names::mediumDate(old) + '.');
        EXPECT_NE(named(found, QString::fromUtf8(c.claudeName)), nullptr);
        // The count is filled in without a singular form, giving "1 other items".
        EXPECT_EQ(found.last().name, QString::fromUtf8(c.gatheredName));
        EXPECT_EQ(found.last().urls, QStringList{home("tmp/metro-cache")});
    }
}

TEST_F(TempRoots, AgePhraseAndGatheredFloor)
{
    useRoots(false, false);
    // 243 blocks stay under 1,000,000 bytes; 245 reach it.
    writeFile(home("tmp/a"), 243 * 4096, daysAgo(10));

    struct Case {
        int days;
        bool italian;
        const char* phrase;
    };
    // The threshold is printed with singular and plural forms, and 0 takes the plural.
    const Case cases[] = {
        {1, false, "for at least 1 day"}, {0, false, "for at least 0 days"}, {7, false, "for at least 7 days"},
        {1, true, "da almeno 1 giorno"},  {3, true, "da almeno 3 giorni"},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        Scanner scanner;
        const QList<Candidate> found = scanner.scanTemporary(c.days);
        // A 10-day-old file is past every threshold here, so each run yields one gathered item.
        ASSERT_EQ(found.size(), 1) << c.days;
        EXPECT_TRUE(found.first().detail.endsWith(QString::fromUtf8(c.phrase) + '.')) << found.first().detail.toStdString();
        // 243 × 4096 = 995,328 bytes, under the 1,000,000-byte floor, so makeItem yields nothing.
        EXPECT_FALSE(Scanner::makeItem(found.first()).has_value());
    }

    // With two more blocks, 245 × 4096 = 1,003,520 bytes reaches the floor. The item's size is
    // that measured total.
    writeFile(home("tmp/b"), 2 * 4096, daysAgo(10));
    Scanner scanner;
    const QList<Candidate> found = scanner.scanTemporary(3);
    ASSERT_EQ(found.size(), 1);
    const auto item = Scanner::makeItem(found.first());
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->size, 245 * 4096);
}

TEST_F(TempRoots, ProgressEveryTwoHundredEntriesFromZero)
{
    useRoots(false, false);
    for (int i = 0; i < 201; ++i)
        writeFile(home("tmp/f") + QString::number(i), 10);
    QStringList reports;
    Scanner scanner([&](const QString& text, std::optional<double> fraction) {
        // Temporary scanning reports counts only, never a fraction.
        EXPECT_FALSE(fraction.has_value());
        reports.append(text);
    });
    scanner.scanTemporary(3);
    EXPECT_EQ(reports, (QStringList{QString::fromUtf8("Checking temporary files in /tmp (0 of 201)…"),
                                    QString::fromUtf8("Checking temporary files in /tmp (200 of 201)…")}));

    L10n::setItalianForTesting(true);
    reports.clear();
    // empty-tmp is never created, so only T is reported. The text names it by its localized label,
    // not its path.
    FS::Testing::setTempRoots(home("T"), std::nullopt, home("empty-tmp"));
    writeFile(home("T/x"), 10);
    scanner.scanTemporary(3);
    EXPECT_EQ(reports, QStringList{QString::fromUtf8("Controllo i file temporanei in Cartella temporanea (0 di 1)…")});
}

TEST_F(TempRoots, CountTextIsSentWhenItsEntryIsMeasured)
{
    // Without the shared threads the walk runs on its caller alone, entry
    // after entry: at "(200 of 201)" entries 0 to 199 are measured and entry
    // 200 is not yet.
    TreeWalk::shutdownPool();
    useRoots(false, false);
    const QDateTime old = wholeSeconds(daysAgo(10));
    for (int i = 0; i < 201; ++i) {
        const QString entry = home("tmp/e") + QString::number(i);
        // Times are set inside out: giving sub its time would otherwise touch the entry's folder
        // again.
        writeFile(entry + "/sub/f", 10, old);
        setMTime(entry + "/sub", old);
        setMTime(entry, old);
    }
    const QStringList listing = FS::contents(home("tmp"), true);
    ASSERT_EQ(listing.size(), 201);
    bool sent = false;
    // The callback runs in the middle of the walk. It adds a fresh file to the first and to the
    // last entry at the moment the "(200 of 201)" text is sent.
    Scanner scanner([&](const QString& text, std::optional<double>) {
        if (text != QString::fromUtf8("Checking temporary files in /tmp (200 of 201)…"))
            return;
        sent = true;
        writeFile(listing[0] + "/sub/late", 10);   // measured already: stays old
        writeFile(listing[200] + "/sub/late", 10); // measured from now on: recent
    });
    const QList<Candidate> found = scanner.scanTemporary(3);
    EXPECT_TRUE(sent);
    ASSERT_EQ(found.size(), 1);
    // Entry 200 is measured after its fresh file appears, so it is no longer old. The other 200
    // entries are gathered.
    EXPECT_EQ(found[0].urls.size(), 200);
    EXPECT_TRUE(found[0].urls.contains(listing[0]));
    EXPECT_FALSE(found[0].urls.contains(listing[200]));
}

TEST_F(TempRoots, SystemCacheFolderGroups)
{
    // Only the user cache folder C and the shared tmp are roots; nothing here is aged.
    useRoots(false, true);
    writeFile(home("C/clang/ModuleCache/x.pcm"), 10);
    writeFile(home("C/org.swift.swiftpm/x"), 10);
    writeFile(home("C/org.llvm.clang.user"), 10); // a file joins the module caches too
    writeFile(home("C/com.apple.DeveloperTools/x"), 10);
    writeFile(home("C/com.apple.other/x"), 10);
    writeFile(home("C/.hidden/x"), 10);
    writeFile(home("C/com.spotify.client/x"), 10);
    writeFile(home("C/Editor/x"), 10);
    writeFile(home("C/loose"), 10);

    Scanner scanner;
    const QList<Candidate> found = scanner.scanTemporary(3);
    // The three groups are the module caches, the developer-tools folder and the app caches.
    // com.apple.other, .hidden and the loose file fall in none of them.
    ASSERT_EQ(found.size(), 3);

    QStringList modules = found[0].urls;
    modules.sort();
    EXPECT_EQ(modules, (QStringList{home("C/clang"), home("C/org.llvm.clang.user"), home("C/org.swift.swiftpm")}));
    EXPECT_EQ(found[0].name, QString::fromUtf8("Clang and Swift – module caches"));

    EXPECT_EQ(found[1].urls, QStringList{home("C/com.apple.DeveloperTools")});
    EXPECT_EQ(found[1].name, QString::fromUtf8("Xcode – temporary caches"));

    const Candidate& apps = found[2];
    ASSERT_EQ(apps.urls.size(), 2);
    QStringList shown;
    for (const QString& url : apps.urls)
        shown.append(scanner.appName(FS::lastComponent(url)));
    EXPECT_EQ(apps.name, QStringLiteral("Temporary app caches"));
    EXPECT_EQ(apps.detail, "Caches of 2 apps (" + shown.join(", ")
                               + QString::fromUtf8("…). Rebuilt automatically; quit the apps first."));
    for (const Candidate& c : found) {
        EXPECT_EQ(c.category, Category::temp);
        EXPECT_EQ(c.safety, Safety::temporary);
        // Cache groups are offered without any size or date.
        EXPECT_FALSE(c.minSize || c.knownSize || c.date);
    }
}

TEST_F(TempRoots, AppGroupShowsThreeNamesAndTheEllipsis)
{
    useRoots(false, true);
    for (const char* name : {"A1", "A2", "A3", "A4"})
        writeFile(home("C") + '/' + name + "/x", 10);
    L10n::setItalianForTesting(true);
    Scanner scanner;
    const QList<Candidate> found = scanner.scanTemporary(3);
    ASSERT_EQ(found.size(), 1);
    QStringList shown;
    for (int i = 0; i < 3; ++i)
        shown.append(FS::lastComponent(found[0].urls[i]));
    EXPECT_EQ(found[0].name, QStringLiteral("Cache temporanee delle app"));
    EXPECT_EQ(found[0].detail,
              "Cache di 4 app (" + shown.join(", ") + QString::fromUtf8("…). Si ricreano; chiudi le app prima."));
}
