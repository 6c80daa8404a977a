/*
 * Checks the path and file helpers of FS: how paths under the home folder are shortened for
 * display, how links are followed or kept, and how listing, existence, dates and sizes behave on
 * scratch folders built with TestSupport. Names made from bytes that are not UTF-8 are decoded
 * through NativePath, so each test can reach them again under the same bytes. Tests that depend on
 * the home folder or the temporary roots set them first through FS::Testing, because the results
 * depend on those values.
 */
#include "model/FS.h"
#include "fixtures/TestSupport.h"
#include "model/NativePath.h"

using namespace TestSupport;

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FS, DisplayPathPrefixRules)
{
    FS::Testing::setHome("/Users/al");
    EXPECT_EQ(FS::displayPath("/Users/al"), "/Users/al");
    EXPECT_EQ(FS::displayPath("/Users/al/y"), "~/y");
    EXPECT_EQ(FS::displayPath("/Users/al/"), "~/");
    // "/Users/al" is a string prefix of "/Users/alice", but the next character is not a slash, so
    // the path is not shortened to "~ice/f".
    EXPECT_EQ(FS::displayPath("/Users/alice/f"), "/Users/alice/f");
    EXPECT_EQ(FS::displayPath("/opt/x"), "/opt/x");
    // Bytes that are not UTF-8 show as the removal's errors show them.
    EXPECT_EQ(FS::displayPath(FS::decodedPath("/Users/al/big\xff.bin")), "~/big\\xFF.bin");
    // The display name carries the same escape for the stray byte as the display path does.
    EXPECT_EQ(FS::displayName(FS::decodedPath("/Users/al/big\xff.bin")), "big\\xFF.bin");
}

// A name that is not UTF-8 is listed, tested, dated and measured as itself.
TEST(FS, NamesThatAreNotUtf8KeepTheirBytes)
{
    ScratchDir dir;
    const QString file = dir.path() + '/' + *NativePath::decode("big\xff.bin");
    const QString folder = dir.path() + '/' + *NativePath::decode("bad\xfe\xc3");
    writeFile(file, 300000);
    writeFile(folder + "/inner.bin", 100000);
    QStringList listed = FS::contents(dir.path(), false);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{folder, file}));
    EXPECT_TRUE(FS::exists(file));
    EXPECT_TRUE(FS::isDirectory(folder));
    EXPECT_TRUE(FS::modificationDate(file));
    // The size is held against TestSupport's allocated() and not against the 300000 bytes that
    // were written.
    EXPECT_EQ(FS::size(file), allocated(file));
    // The measure counts the folder's own allocation as well as the file inside it.
    EXPECT_EQ(FS::measure({folder}).bytes, allocated(folder) + allocated(folder + "/inner.bin"));
    EXPECT_EQ(FS::contents(folder, false), QStringList{folder + "/inner.bin"});
}

TEST(FS, HomeIsStandardized)
{
    // The "..", the "." and the trailing slash are all removed before the home folder is used.
    FS::Testing::setHome("/Users/x/../x/./");
    EXPECT_EQ(FS::home(), "/Users/x");
    EXPECT_EQ(FS::homeURL("Library/Caches"), "/Users/x/Library/Caches");
}

// Links in the folders above a path are resolved, but a link that is the last component is kept as
// itself.
TEST(FS, CanonicalPathResolvesParentButNotLastComponent)
{
    TestSupport::ScratchDir dir;
    TestSupport::makeDir(dir("real/inner"));
    TestSupport::makeSymlink(dir("via"), dir("real"));
    TestSupport::makeSymlink(dir("real/link"), dir("real/inner"));
    EXPECT_EQ(FS::canonicalPath(dir("via/inner")), dir("real/inner"));
    EXPECT_EQ(FS::canonicalPath(dir("real/link")), dir("real/link"));
    // "via" is resolved to "real", while "link", being the last component, stays unresolved.
    EXPECT_EQ(FS::canonicalPath(dir("via/link")), dir("real/link"));
    // A missing tail still resolves what exists above it.
    EXPECT_EQ(FS::canonicalPath(dir("via/missing/deeper")), dir("real/missing/deeper"));
    // "." and ".." are removed before links are resolved, so the path comes down to "via/inner".
    EXPECT_EQ(FS::canonicalPath(dir("via/./inner/../inner")), dir("real/inner"));
}

// Every failing case gives an empty list rather than an error: a plain file, a missing path, and a
// folder that can't be read.
TEST(FS, ContentsNeverFails)
{
    TestSupport::ScratchDir dir;
    TestSupport::writeFile(dir("folder/a"), 1);
    TestSupport::writeFile(dir("folder/.hidden"), 1);
    TestSupport::makeDir(dir("folder/sub"));
    QStringList visible = FS::contents(dir("folder"), false);
    visible.sort();
    EXPECT_EQ(visible, (QStringList{dir("folder/a"), dir("folder/sub")}));
    // With true the hidden entry is listed as well, giving three entries.
    EXPECT_EQ(FS::contents(dir("folder"), true).size(), 3);
    EXPECT_TRUE(FS::contents(dir("folder/a"), true).isEmpty());
    EXPECT_TRUE(FS::contents(dir("missing"), true).isEmpty());
    // Root ignores permission bits, so as root the folder could still be read and the empty result
    // would not follow.
    if (!TestSupport::runningAsRoot()) {
        TestSupport::writeFile(dir("folder/sub/x"), 1);
        QFile::setPermissions(dir("folder/sub"), QFileDevice::Permissions());
        EXPECT_TRUE(FS::contents(dir("folder/sub"), true).isEmpty());
    }
}

TEST(FS, ExistenceFollowsLinks)
{
    TestSupport::ScratchDir dir;
    TestSupport::writeFile(dir("file"), 1);
    TestSupport::makeDir(dir("folder"));
    TestSupport::makeSymlink(dir("toFolder"), dir("folder"));
    TestSupport::makeSymlink(dir("dangling"), dir("nothing"));
    EXPECT_TRUE(FS::exists(dir("file")));
    EXPECT_FALSE(FS::isDirectory(dir("file")));
    EXPECT_TRUE(FS::isDirectory(dir("toFolder")));
    EXPECT_FALSE(FS::exists(dir("dangling")));
    EXPECT_FALSE(FS::exists(dir("nothing")));
    // The result keeps the order of the names given, includes the link that points to a folder,
    // and drops the file and the missing name.
    EXPECT_EQ(FS::existingSubdirectories(dir.path(), {"file", "folder", "toFolder", "nothing"}),
              (QStringList{dir("folder"), dir("toFolder")}));
}

TEST(FS, ModificationDate)
{
    TestSupport::ScratchDir dir;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    TestSupport::writeFile(dir("f"), 10, when);
    ASSERT_TRUE(FS::modificationDate(dir("f")));
    EXPECT_EQ(*FS::modificationDate(dir("f")), when);
    EXPECT_FALSE(FS::modificationDate(dir("missing")));
}

// The entry itself is read, a link included, under its own bytes; where its
// file system records a birth time, it is when the entry was made, whatever
// modification time was set on it afterwards.
TEST(FS, EntryTimesReadTheEntryItself)
{
    TestSupport::ScratchDir dir;
    const QDateTime target = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    const QDateTime link = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    const QString name = dir(*NativePath::decode("unpacked\xff"));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    TestSupport::makeDir(name + "/folder", target);
    TestSupport::makeDir(dir("plain"), target);
    TestSupport::makeSymlink(dir("link"), dir("plain"));
    // This sets the link's own time, not its target's; the assertion on linked->modified further
    // down depends on it.
    TestSupport::setMTime(dir("link"), link);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const std::optional<FS::EntryTimes> folder = FS::entryTimes(name + "/folder");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory);
    EXPECT_EQ(folder->modified, target);
    const std::optional<FS::EntryTimes> linked = FS::entryTimes(dir("link"));
    ASSERT_TRUE(linked);
    // The link points at a folder, yet isDirectory is false, because the entry itself is read and
    // not its target.
    EXPECT_FALSE(linked->isDirectory);
    EXPECT_EQ(linked->modified, link);
    EXPECT_FALSE(FS::entryTimes(dir("missing")));
    EXPECT_FALSE(FS::entryTimes(QString()));

    {
        // The scope ends the suppression, so the birth-time checks below see the file system as it
        // really is.
        const TestSupport::WithoutBirthTimes withoutBirthTimes;
        EXPECT_FALSE(FS::entryTimes(name + "/folder")->born);
        EXPECT_EQ(FS::entryTimes(name + "/folder")->modified, target);
    }
    if (!folder->born)
        GTEST_SKIP() << "the scratch folder's file system records no birth time";
    for (const std::optional<FS::EntryTimes>& times : {folder, linked}) {
        ASSERT_TRUE(times->born);
        // A second of slack on either side of the window lets a birth time recorded at a coarser
        // grain than the clock still pass.
        EXPECT_GE(*times->born, before.addSecs(-1));
        EXPECT_LE(*times->born, after.addSecs(1));
    }
}

TEST(FS, TempRootsLeaveOutAbsentOnes)
{
    // A nullopt root is dropped from the list, and the ones that are present keep their order.
    FS::Testing::setTempRoots(std::nullopt, QStringLiteral("/c"), QStringLiteral("/t"));
    EXPECT_EQ(FS::tempRoots(), (QStringList{"/c", "/t"}));
    FS::Testing::setTempRoots(QStringLiteral("/u"), std::nullopt, QStringLiteral("/t"));
    EXPECT_EQ(FS::tempRoots(), (QStringList{"/u", "/t"}));
}

TEST(FS, DefaultTempRootsOnThisSystem)
{
#ifndef __APPLE__
    // Off Apple platforms there is no per-user temporary or cache folder, so the only root is
    // privateTmp().
    EXPECT_FALSE(FS::userTempDirectory());
    EXPECT_FALSE(FS::userCacheDirectory());
    EXPECT_EQ(FS::tempRoots(), QStringList{FS::privateTmp()});
#endif
    EXPECT_TRUE(FS::privateTmp() == "/private/tmp" || FS::privateTmp() == "/tmp");
}

TEST(FS, PathHelpers)
{
    EXPECT_EQ(FS::lastComponent("/a/b.tar"), "b.tar");
    EXPECT_EQ(FS::pathExtension("/a/b.TAR"), "TAR");
    // A leading dot marks a hidden name, not an extension, so ".hidden" has none; "TAR" keeps its
    // case.
    EXPECT_EQ(FS::pathExtension("/a/.hidden"), "");
    EXPECT_EQ(FS::pathExtension("/a/noext"), "");
    EXPECT_EQ(FS::parent("/a/b"), "/a");
    // The parent of a top-level entry is the root, not an empty string.
    EXPECT_EQ(FS::parent("/a"), "/");
    // The slash at the end of the first part and the start of the second are joined into a single
    // one.
    EXPECT_EQ(FS::appending("/a/", "b/c"), "/a/b/c");
}

}
