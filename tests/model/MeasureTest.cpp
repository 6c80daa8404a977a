// FS::measure's counting rules, checked against explicit figures and against a
// sequential file-tree walk (fts with FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV)
// that counts the way the rules are written.
#include "fixtures/TestSupport.h"
#include "model/FS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fts.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace TestSupport;

namespace {

FS::Measurement ftsMeasure(const QStringList& paths)
{
    qint64 bytes = 0;
    qint64 newest = 0;
    std::set<std::pair<qint32, quint64>> seen;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QByteArray native = QFile::encodeName(path);
        char* argv[] = {native.data(), nullptr};
        FTS* fts = ::fts_open(argv, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
        if (!fts)
            continue;
        while (FTSENT* entry = ::fts_read(fts)) {
            const int info = entry->fts_info;
            if ((info != FTS_D && info != FTS_F && info != FTS_SL && info != FTS_DEFAULT) || !entry->fts_statp)
                continue;
            const struct stat* st = entry->fts_statp;
            newest = std::max<qint64>(newest, st->st_mtim.tv_sec);
            if (info != FTS_D && st->st_nlink >= 2
                && !seen.insert({static_cast<qint32>(st->st_dev), static_cast<quint64>(st->st_ino)}).second)
                continue;
            bytes += qint64(st->st_blocks) * 512;
        }
        ::fts_close(fts);
    }
    return {bytes, QDateTime::fromSecsSinceEpoch(newest, Qt::UTC)};
}

void hardLink(const QString& existing, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(path).constData()), 0);
}

void expectSame(const FS::Measurement& ours, const FS::Measurement& reference, const QStringList& paths)
{
    EXPECT_EQ(ours.bytes, reference.bytes) << paths.join(' ').toStdString();
    EXPECT_EQ(ours.newest, reference.newest) << paths.join(' ').toStdString();
}

const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

}

TEST(Measure, CountsLikeTheFileTreeWalk)
{
    ScratchDir dir;
    const QString root = dir(QStringLiteral("root"));
    writeFile(root + "/small.txt", 1, daysAgo(400));
    writeFile(root + "/medium.bin", 5000, daysAgo(3));
    writeFile(root + "/big.bin", 1000000, daysAgo(10));
    makeDir(root + "/empty", daysAgo(20));
    writeFile(root + "/nested/a/b/c/file.bin", 70000, daysAgo(1));
    writeFile(dir(QStringLiteral("outside/large.bin")), 3000000);
    makeSymlink(root + "/links/to-file", root + "/big.bin");
    makeSymlink(root + "/links/to-outside", dir(QStringLiteral("outside")));
    makeSymlink(root + "/links/dangling", dir(QStringLiteral("missing")));
    writeFile(root + "/hard/one.bin", 200000);
    hardLink(root + "/hard/one.bin", root + "/hard/two.bin");
    hardLink(root + "/hard/one.bin", root + "/other/three.bin");
    hardLink(root + "/hard/one.bin", dir(QStringLiteral("outside/four.bin")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo").constData(), 0600), 0);
    setMTime(root + "/nested", daysAgo(0.5));
    // A folder large enough to be read by several threads at once.
    for (int i = 0; i < 3000; ++i)
        writeFile(root + QStringLiteral("/many/entry%1").arg(i), i % 7 == 0 ? 5000 : 0, daysAgo(5 + i % 11));
    for (int i = 0; i < 3000; i += 500)
        hardLink(root + QStringLiteral("/many/entry%1").arg(i), root + QStringLiteral("/many/sub/twin%1").arg(i));

    const QList<QStringList> cases{
        {root},
        {root + "/nested"},
        {root + "/many"},
        {root, root + "/nested"}, // overlapping paths are walked each time
        {root + "/big.bin"},
        {root + "/links/to-outside"},
        {root + "/links/dangling"},
        {root + "/hard/one.bin", root + "/other/three.bin"},
        {root, dir(QStringLiteral("outside"))},
        {root + "/fifo"},
        {dir(QStringLiteral("missing"))},
        {},
    };
    for (const QStringList& paths : cases)
        expectSame(FS::measure(paths), ftsMeasure(paths), paths);
}

TEST(Measure, HardLinksCountOncePerCall)
{
    ScratchDir dir;
    const QString pair = dir(QStringLiteral("pair"));
    writeFile(pair + "/a.bin", 10000000);
    hardLink(pair + "/a.bin", pair + "/b.bin");
    const qint64 file = allocated(pair + "/a.bin");
    ASSERT_GE(file, 10000000);

    EXPECT_EQ(FS::measure({pair}).bytes, allocated(pair) + file);
    EXPECT_EQ(FS::measure({pair + "/a.bin", pair + "/b.bin"}).bytes, file);
    EXPECT_EQ(FS::size(pair + "/a.bin") + FS::size(pair + "/b.bin"), 2 * file); // separate calls count it each time
}

TEST(Measure, SymbolicLinksAreNotFollowed)
{
    ScratchDir dir;
    writeFile(dir(QStringLiteral("target/large.bin")), 5000000);
    makeSymlink(dir(QStringLiteral("holder/link")), dir(QStringLiteral("target")));

    EXPECT_EQ(FS::size(dir(QStringLiteral("holder/link"))), allocated(dir(QStringLiteral("holder/link"))));
    EXPECT_EQ(FS::size(dir(QStringLiteral("holder"))),
              allocated(dir(QStringLiteral("holder"))) + allocated(dir(QStringLiteral("holder/link"))));
}

TEST(Measure, MissingPathMeasuresZeroAnd1970)
{
    ScratchDir dir;
    for (const QStringList& paths : {QStringList{dir(QStringLiteral("missing"))}, QStringList{}, QStringList{QString()}}) {
        const FS::Measurement m = FS::measure(paths);
        EXPECT_EQ(m.bytes, 0);
        EXPECT_EQ(m.newest, epoch);
    }
}

TEST(Measure, NewestIsTheLatestModificationAnywhere)
{
    ScratchDir dir;
    const QString root = dir(QStringLiteral("project"));
    const QDateTime recent = QDateTime::fromSecsSinceEpoch(daysAgo(2).toSecsSinceEpoch(), Qt::UTC);
    writeFile(root + "/old.bin", 1000, daysAgo(300));
    writeFile(root + "/deep/er/still/recent.bin", 1000, recent.addMSecs(700)); // whole seconds count
    for (const char* folder : {"/deep/er/still", "/deep/er", "/deep", ""})
        setMTime(root + QString::fromLatin1(folder), daysAgo(100));

    EXPECT_EQ(FS::measure({root}).newest, recent);
    setMTime(root, recent.addDays(1));
    EXPECT_EQ(FS::measure({root}).newest, recent.addDays(1)); // the folder itself counts too
}

TEST(Measure, UnreadableFolderCountsItselfButNotItsContents)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads every folder";
    ScratchDir dir;
    const QString root = dir(QStringLiteral("tree"));
    writeFile(root + "/a/b/readable.bin", 30000);
    const QString locked = root + "/a/b/c/locked";
    writeFile(locked + "/hidden.bin", 2000000);
    const qint64 whole = FS::size(root);
    const qint64 hidden = allocated(locked + "/hidden.bin");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    const qint64 lockedOwn = allocated(locked);
    const FS::Measurement m = FS::measure({root});
    const FS::Measurement reference = ftsMeasure({root});
    const qint64 lockedAlone = FS::size(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_EQ(m.bytes, whole - hidden);
    expectSame(m, reference, {root});
    EXPECT_EQ(lockedAlone, lockedOwn); // an unreadable starting folder counts its own entry
    EXPECT_TRUE(m.unreadableBelow);
    EXPECT_FALSE(m.otherDeviceBelow);
    EXPECT_FALSE(FS::measure({root + "/a/b/readable.bin"}).unreadableBelow);
}

// A measurement stays on the file system and the mount where it starts, as
// du -s -x does: what is mounted below, another volume, the tree bound again
// inside itself, a folder or a file of another place bound in, counts nothing,
// neither its blocks nor its date. Measured from its mount point, a volume
// counts in full.
TEST(Measure, WhatIsMountedBelowCountsNothing)
{
    ScratchDir dir;
    const QString tree = dir(QStringLiteral("tree"));
    const QDateTime newest = wholeSeconds(daysAgo(2));
    writeFile(tree + "/own.bin", 20000, newest);
    for (const char* folder : {"/mnt", "/a/loop", "/bound"})
        makeDir(tree + folder);
    writeFile(tree + "/file.bin", 0);
    writeFile(dir(QStringLiteral("outside/large.bin")), 1000000);
    writeFile(dir(QStringLiteral("outside.bin")), 1000000);
    const Mount tmpfs(tree + "/mnt", "tmpfs", "size=4m");
    if (!tmpfs.mounted())
        GTEST_SKIP() << tmpfs.why;
    const Mount loop(tree + "/a/loop", tree);
    const Mount bound(tree + "/bound", dir(QStringLiteral("outside")));
    const Mount boundFile(tree + "/file.bin", dir(QStringLiteral("outside.bin")));
    ASSERT_TRUE(loop.mounted() && bound.mounted() && boundFile.mounted());
    writeFile(tree + "/mnt/inside.bin", 1000000);
    const QDateTime future = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 86400, Qt::UTC);
    for (const char* mounted : {"/mnt", "/bound", "/file.bin"})
        setMTime(tree + mounted, future);
    setMTime(tree + "/a", daysAgo(3));
    setMTime(tree, daysAgo(4));

    const FS::Measurement ours = FS::measure({tree});
    EXPECT_EQ(ours.bytes, allocated(tree) + allocated(tree + "/own.bin") + allocated(tree + "/a"));
    EXPECT_EQ(ours.newest, newest);
    const FS::Measurement volume = FS::measure({tree + "/mnt"});
    EXPECT_EQ(volume.bytes, allocated(tree + "/mnt") + allocated(tree + "/mnt/inside.bin"));
}

// On btrfs a subvolume, and a read-only snapshot of one, has a device of its
// own but is no mount point. Below a measured folder it is another file
// system, as a mount is: it counts nothing, its root's own blocks and date
// included, as du -s -x counts it, and it is no entry of the folder's own.
// Measured from itself it counts in full. (A snapshot of a whole volume, whose
// root takes 16 KB, once counted in the folder that holds it.)
TEST(Measure, ASubvolumeOrSnapshotBelowCountsNothing)
{
    ScratchDir dir;
    const QString volume = dir(QStringLiteral("volume"));
    makeDir(volume);
    const BtrfsVolume btrfs(dir(QStringLiteral("btrfs.img")), volume);
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.why;
    const QString tree = volume + "/tree";
    writeFile(tree + "/own.bin", 300000);
    btrfs.makeSubvolume(tree + "/sub");
    writeFile(tree + "/sub/inner.bin", 2000000);
    btrfs.makeSnapshot(volume, tree + "/whole");
    btrfs.makeSnapshot(tree + "/sub", tree + "/frozen");
    const QDateTime future = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 86400, Qt::UTC);
    setMTime(tree + "/sub", future);

    for (const QString& path : {tree, tree + "/sub", tree + "/whole", tree + "/frozen", volume}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FS::size(path), duOneFileSystem(path));
    }
    EXPECT_LT(FS::measure({tree}).newest, future);
    // Said, so that whoever removes what was measured knows to look closer.
    EXPECT_TRUE(FS::measure({tree}).otherDeviceBelow);
    EXPECT_FALSE(FS::measure({tree + "/sub"}).otherDeviceBelow);
    EXPECT_FALSE(FS::measure({tree}).unreadableBelow);
    EXPECT_EQ(FS::ownContents(tree, true), QStringList{tree + "/own.bin"});
}
