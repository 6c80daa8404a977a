#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "scan/Scanner.h"
#include "walk/TreeWalk.h"

#include <gtest/gtest.h>
#include <optional>

using namespace TestSupport;

namespace {

// Large-file threshold of these tests: a whole number of 4 KiB blocks, so a file can sit exactly on it.
constexpr qint64 threshold = 300 * 4096;

}

// These fixtures date their entries by the modification time they set, as a
// file system that records no birth time does; the birth time is tried below.
TEST(ScannerDownloads, OldEntriesAreOfferedWithKindAndDate)
{
    L10n::setItalianForTesting(false);
    const WithoutBirthTimes withoutBirthTimes;
    FixtureHome home;
    const QDateTime old = wholeSeconds(daysAgo(91));
    writeFile(home("Downloads/old.zip"), 10, old);
    writeFile(home("Downloads/recent.dmg"), 10, daysAgo(89));
    writeFile(home("Downloads/yesterday.pkg"), 10, daysAgo(1));
    writeFile(home("Downloads/.hidden-old.iso"), 10, old);
    writeFile(home("Downloads/Project/readme"), 10, old);
    setMTime(home("Downloads/Project"), old);

    const QList<Candidate> found = Scanner::scanDownloads(home("Downloads"), 90);
    EXPECT_EQ(sortedNames(found), (QStringList{"Project", "old.zip"}));
    const Candidate* zip = named(found, "old.zip");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->urls, QStringList{home("Downloads/old.zip")});
    EXPECT_EQ(zip->detail, "Archive, downloaded on " + Names::mediumDate(old) + '.');
    EXPECT_EQ(zip->category, Category::downloads);
    EXPECT_EQ(zip->safety, Safety::review);
    EXPECT_EQ(zip->minSize, 20000000);
    EXPECT_EQ(zip->date, old);
    EXPECT_FALSE(zip->knownSize || zip->contentsOnly);
    EXPECT_EQ(named(found, "Project")->detail, "Folder, downloaded on " + Names::mediumDate(old) + '.');

    // A longer limit leaves the 91-day-old entries out as well.
    EXPECT_TRUE(Scanner::scanDownloads(home("Downloads"), 92).isEmpty());
}

TEST(ScannerDownloads, ItalianDetailAndFloor)
{
    L10n::setItalianForTesting(true);
    const WithoutBirthTimes withoutBirthTimes;
    FixtureHome home;
    const QDateTime old = wholeSeconds(daysAgo(100));
    writeFile(home("Downloads/small.iso"), 4882 * 4096, old); // 19,996,672 bytes allocated
    writeFile(home("Downloads/large.iso"), 4884 * 4096, old); // 20,004,864 bytes allocated

    const QList<Candidate> found = Scanner::scanDownloads(home("Downloads"), 90);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(named(found, "large.iso")->detail, "Immagine disco, scaricato il " + Names::mediumDate(old) + '.');
    EXPECT_FALSE(Scanner::makeItem(*named(found, "small.iso")).has_value());
    const auto item = Scanner::makeItem(*named(found, "large.iso"));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->size, 4884 * 4096);
    EXPECT_EQ(item->date, old);
}

// A download is dated by the day it arrived: where the file system records a
// birth time, a package unpacked today is new, whatever the dates its files
// carry; elsewhere the modification date stands in. Tried on the fixture's
// own file system and, as root, on a tmpfs and on a ramfs (which records no
// birth time) mounted as the Downloads folder.
TEST(ScannerDownloads, ADownloadIsDatedByItsBirthTimeElseItsModificationDate)
{
    L10n::setItalianForTesting(false);
    FixtureHome home;
    makeDir(home("Downloads"));
    const QDateTime old = wholeSeconds(daysAgo(200));
    struct Volume {
        const char* what;
        const char* type; // none: the fixture's own
    };
    const Volume volumes[] = {{"the fixture's file system", nullptr}, {"tmpfs", "tmpfs"}, {"ramfs", "ramfs"}};
    bool birthTried = false;
    for (const Volume& volume : volumes) {
        SCOPED_TRACE(volume.what);
        std::optional<Mount> mount;
        if (volume.type) {
            mount.emplace(home("Downloads"), volume.type);
            if (!mount->mounted())
                continue;
        }
        const QDateTime before = QDateTime::currentDateTimeUtc();
        writeFile(home("Downloads/unpacked.zip"), 10, old);
        writeFile(home("Downloads/Unpacked/readme"), 10, old);
        setMTime(home("Downloads/Unpacked"), old);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        const std::optional<FS::EntryTimes> times = FS::entryTimes(home("Downloads/unpacked.zip"));
        ASSERT_TRUE(times);
        EXPECT_EQ(times->modified, old);
        const QList<Candidate> found = Scanner::scanDownloads(home("Downloads"), 90);
        if (!times->born) {
            EXPECT_EQ(sortedNames(found), (QStringList{"Unpacked", "unpacked.zip"}));
            const Candidate* file = named(found, "unpacked.zip");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->date, old);
            EXPECT_EQ(file->detail, "Archive, downloaded on " + Names::mediumDate(old) + '.');
        } else {
            birthTried = true;
            EXPECT_GE(*times->born, before.addSecs(-1));
            EXPECT_LE(*times->born, after.addSecs(1));
            EXPECT_TRUE(found.isEmpty()) << names(found).join(' ').toStdString();
            // Dated by its birth: offered only once that lies before the limit.
            const QDateTime born = *times->born;
            EXPECT_FALSE(Scanner::downloadCandidate(home("Downloads/unpacked.zip"), born));
            const std::optional<Candidate> file =
                Scanner::downloadCandidate(home("Downloads/unpacked.zip"), born.addMSecs(1));
            ASSERT_TRUE(file);
            EXPECT_EQ(file->date, born);
            EXPECT_EQ(file->detail, "Archive, downloaded on " + Names::mediumDate(born) + '.');
            const std::optional<FS::EntryTimes> folder = FS::entryTimes(home("Downloads/Unpacked"));
            ASSERT_TRUE(folder && folder->born && folder->isDirectory);
            EXPECT_LT(old, *folder->born);
        }
        removeTree(home("Downloads/unpacked.zip"));
        removeTree(home("Downloads/Unpacked"));
    }
    if (!birthTried)
        GTEST_SKIP() << "no file system here records a birth time: only the modification date was tried";
}

TEST(ScannerLargeFiles, OffersFilesAndPackagesAtTheThreshold)
{
    L10n::setItalianForTesting(false);
    FixtureHome home;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    writeFile(home("Documents/exact.mov"), threshold, when);
    writeFile(home("Documents/deep/er/big.bin"), threshold + 4096, when);
    writeFile(home("Documents/short.mov"), threshold - 4096, when);
    writeFile(home("Documents/node_modules/big.bin"), threshold * 2);
    writeFile(home("Documents/sub/Pods/big.bin"), threshold * 2);
    writeFile(home("Documents/DerivedData/big.bin"), threshold * 2);
    writeFile(home("Documents/Photos.photoslibrary/big.bin"), threshold * 2);
    writeFile(home("Documents/Tool.APP/big.bin"), threshold * 2);
    writeFile(home("Documents/.hidden/big.bin"), threshold * 2);
    writeFile(home("Documents/.big-hidden.bin"), threshold * 2);
    writeFile(home("Documents/Notes.rtfd/a.bin"), threshold / 2);
    writeFile(home("Documents/Notes.rtfd/b.bin"), threshold / 2, when);
    setMTime(home("Documents/Notes.rtfd"), when);
    writeFile(home("Documents/Small.rtfd/a.bin"), 4096);
    makeSymlink(home("Documents/link.bin"), home("Documents/exact.mov"));
    writeFile(home("Library/big.bin"), threshold * 2);
    writeFile(home("Applications/big.bin"), threshold * 2);
    writeFile(home("Applications (Parallels)/big.bin"), threshold * 2);
    writeFile(home(".cache/big.bin"), threshold * 2);
    writeFile(home("top.iso"), threshold, when);
    makeSymlink(home("top-link.iso"), home("top.iso"));
    writeFile(home("Top.rtfd/inner.bin"), threshold); // a package at the top is walked like a folder
    ScratchDir outside(QStringLiteral("outside"));
    writeFile(outside("far.bin"), threshold);
    makeSymlink(home("Elsewhere"), outside.path()); // a linked top-level folder is walked

    Scanner scanner;
    const QList<Candidate> found = scanner.scanLargeFiles(threshold, defaultUserFolders(home));
    EXPECT_EQ(sortedNames(found), (QStringList{"Notes.rtfd", "big.bin", "exact.mov", "far.bin", "inner.bin", "top.iso"}));

    const Candidate* exact = named(found, "exact.mov");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->urls, QStringList{home("Documents/exact.mov")});
    EXPECT_EQ(exact->detail, "Video, modified on " + Names::mediumDate(when) + '.');
    EXPECT_EQ(exact->knownSize, threshold);
    EXPECT_EQ(exact->minSize, threshold);
    EXPECT_EQ(exact->date, when);
    EXPECT_EQ(exact->category, Category::largeFiles);
    EXPECT_EQ(exact->safety, Safety::review);

    const Candidate* notes = named(found, "Notes.rtfd");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->detail, "Folder, modified on " + Names::mediumDate(when) + '.');
    EXPECT_EQ(notes->knownSize, FS::measure({home("Documents/Notes.rtfd")}).bytes);
    EXPECT_EQ(notes->date, when);

    EXPECT_EQ(named(found, "far.bin")->urls, QStringList{home("Elsewhere/far.bin")});
    EXPECT_EQ(named(found, "inner.bin")->urls, QStringList{home("Top.rtfd/inner.bin")});
    EXPECT_EQ(named(found, "big.bin")->urls, QStringList{home("Documents/deep/er/big.bin")});
}

// The search stays on the home folder's own file system and mount: a volume
// mounted at the top level or deeper, the home bound again inside itself, a
// large file of another place bound over one of the home's and the kernel's
// own file systems are neither searched nor offered. What the home holds is
// offered once, where it lies.
TEST(ScannerLargeFiles, NothingMountedInTheHomeIsSearchedOrOffered)
{
    FixtureHome home;
    ScratchDir outside;
    for (const char* folder : {"Volume", "Documents/deep/Volume", "Documents/proc", "cycle"})
        makeDir(home(folder));
    writeFile(home("Documents/own.bin"), threshold);
    writeFile(home("Documents/bound.bin"), 0);
    writeFile(outside("large.bin"), threshold);
    const Mount top(home("Volume"), "tmpfs", "size=4m");
    if (!top.mounted())
        GTEST_SKIP() << top.why;
    const Mount deep(home("Documents/deep/Volume"), "tmpfs", "size=4m");
    const Mount proc(home("Documents/proc"), "proc");
    const Mount cycle(home("cycle"), home.path());
    const Mount boundFile(home("Documents/bound.bin"), outside("large.bin"));
    ASSERT_TRUE(deep.mounted() && proc.mounted() && cycle.mounted() && boundFile.mounted());
    writeFile(home("Volume/top.bin"), threshold);
    writeFile(home("Documents/deep/Volume/inner/deep.bin"), threshold);

    Scanner scanner;
    const QList<Candidate> found = scanner.scanLargeFiles(threshold, defaultUserFolders(home));
    ASSERT_EQ(names(found), QStringList{"own.bin"});
    EXPECT_EQ(found[0].urls, QStringList{home("Documents/own.bin")});
}

// What is mounted in the Downloads folder belongs to another file system: a
// volume, and a folder and a file of another place bound in, are never
// offered, however old.
TEST(ScannerDownloads, WhatIsMountedThereIsNotOffered)
{
    const WithoutBirthTimes withoutBirthTimes;
    FixtureHome home;
    ScratchDir outside;
    const QDateTime old = wholeSeconds(daysAgo(200));
    writeFile(home("Downloads/old.zip"), 10, old);
    makeDir(home("Downloads/Volume"));
    makeDir(home("Downloads/Bound"));
    writeFile(home("Downloads/bound.iso"), 0);
    writeFile(outside("folder/inside.bin"), 10, old);
    writeFile(outside("image.iso"), 10, old);
    const Mount volume(home("Downloads/Volume"), "tmpfs", "size=4m");
    if (!volume.mounted())
        GTEST_SKIP() << volume.why;
    const Mount bound(home("Downloads/Bound"), outside("folder"));
    const Mount boundFile(home("Downloads/bound.iso"), outside("image.iso"));
    ASSERT_TRUE(bound.mounted() && boundFile.mounted());
    for (const char* mounted : {"Downloads/Volume", "Downloads/Bound"})
        setMTime(home(mounted), old);

    EXPECT_EQ(names(Scanner::scanDownloads(home("Downloads"), 90)), QStringList{"old.zip"});
}

// Far beyond PATH_MAX and under a small descriptor limit, every large file is
// found, under its real path.
TEST(ScannerLargeFiles, DeepTreesAreSearchedToTheBottom)
{
    FixtureHome home;
    const std::vector<int> levels{999, 1999, 2999, 3999, 4999};
    const DeepComb comb(home("Documents/comb"), 5000, 1, levels, threshold);
    const DescriptorLimit limit(64);
    Scanner scanner;
    const QList<Candidate> found = scanner.scanLargeFiles(threshold, defaultUserFolders(home));
    EXPECT_EQ(found.size(), qsizetype(levels.size()));
    for (const int level : levels) {
        const QString name = QStringLiteral("large%1.bin").arg(level);
        const Candidate* file = named(found, name);
        ASSERT_NE(file, nullptr) << name.toStdString();
        EXPECT_EQ(file->urls, QStringList{comb.path() + QStringLiteral("/d").repeated(level) + '/' + name});
        EXPECT_EQ(file->knownSize, threshold);
    }
}

TEST(ScannerLargeFiles, OneProgressReportPerVisibleTopLevelEntry)
{
    FixtureHome home;
    for (const char* folder : {"Documents", "Library", "Applications", ".hidden"})
        makeDir(home(folder));
    writeFile(home("notes.txt"), 10);
    for (bool italian : {false, true}) {
        L10n::setItalianForTesting(italian);
        QStringList reports;
        Scanner scanner([&](const QString& text, std::optional<double> fraction) {
            EXPECT_FALSE(fraction.has_value());
            reports.append(text);
        });
        scanner.scanLargeFiles(threshold, defaultUserFolders(home));
        reports.sort();
        const QString prefix = italian ? QStringLiteral("Cerco file grandi in ") : QStringLiteral("Looking for large files in ");
        EXPECT_EQ(reports, (QStringList{prefix + QString::fromUtf8("~/Documents…"),
                                        prefix + QString::fromUtf8("~/notes.txt…")}));
    }
}

TEST(ScannerLargeFiles, EachTextIsSentWhenItsEntryIsSearched)
{
    // Without the shared threads the walk runs on its caller alone, one
    // top-level entry after another, so an entry's text must come after all of
    // the entry before it was searched and before any of its own.
    TreeWalk::shutdownPool();
    L10n::setItalianForTesting(false);
    FixtureHome home;
    for (const char* top : {"A", "B", "C"})
        makeDir(home(QString::fromLatin1(top) + "/deep/er"));
    const QStringList tops = FS::contents(home.path(), false);
    ASSERT_EQ(tops.size(), 3);
    const QString second = "Looking for large files in " + FS::displayPath(tops[1]) + QString::fromUtf8("…");
    bool sent = false;
    Scanner scanner([&](const QString& text, std::optional<double>) {
        if (text != second)
            return;
        sent = true;
        writeFile(tops[0] + "/deep/er/late.bin", threshold); // searched already: not found
        writeFile(tops[1] + "/deep/er/late.bin", threshold); // searched from now on: found
    });
    const QList<Candidate> found = scanner.scanLargeFiles(threshold, defaultUserFolders(home));
    EXPECT_TRUE(sent);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].urls, QStringList{tops[1] + "/deep/er/late.bin"});
}

TEST(ScannerLargeFiles, ItalianDetailAndWalkOrder)
{
    L10n::setItalianForTesting(true);
    FixtureHome home;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int i = 0; i < 12; ++i) {
        const QString path = home("Work/p") + QString::number(i % 4) + "/s" + QString::number(i) + "/f.bin";
        writeFile(path, threshold, when);
    }
    Scanner scanner;
    const QList<Candidate> found = scanner.scanLargeFiles(threshold, defaultUserFolders(home));
    ASSERT_EQ(found.size(), 12);
    EXPECT_EQ(found[0].detail, "File, modificato il " + Names::mediumDate(when) + '.');

    // The order of a sequential depth-first walk, folder by folder in listing order.
    QStringList expected;
    for (const QString& p : FS::contents(home("Work"), false))
        for (const QString& s : FS::contents(p, false))
            expected.append(s + "/f.bin");
    QStringList order;
    for (const Candidate& c : found)
        order.append(c.urls.first());
    EXPECT_EQ(order, expected);
}
