#include "model/FS.h"
#include "fixtures/TestSupport.h"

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
    EXPECT_EQ(FS::displayPath("/Users/alice/f"), "/Users/alice/f");
    EXPECT_EQ(FS::displayPath("/opt/x"), "/opt/x");
}

TEST(FS, HomeIsStandardized)
{
    FS::Testing::setHome("/Users/x/../x/./");
    EXPECT_EQ(FS::home(), "/Users/x");
    EXPECT_EQ(FS::homeURL("Library/Caches"), "/Users/x/Library/Caches");
}

TEST(FS, CanonicalPathResolvesParentButNotLastComponent)
{
    TestSupport::ScratchDir dir;
    TestSupport::makeDir(dir("real/inner"));
    TestSupport::makeSymlink(dir("via"), dir("real"));
    TestSupport::makeSymlink(dir("real/link"), dir("real/inner"));
    EXPECT_EQ(FS::canonicalPath(dir("via/inner")), dir("real/inner"));
    EXPECT_EQ(FS::canonicalPath(dir("real/link")), dir("real/link"));
    EXPECT_EQ(FS::canonicalPath(dir("via/link")), dir("real/link"));
    // A missing tail still resolves what exists above it.
    EXPECT_EQ(FS::canonicalPath(dir("via/missing/deeper")), dir("real/missing/deeper"));
    EXPECT_EQ(FS::canonicalPath(dir("via/./inner/../inner")), dir("real/inner"));
}

TEST(FS, ContentsNeverFails)
{
    TestSupport::ScratchDir dir;
    TestSupport::writeFile(dir("folder/a"), 1);
    TestSupport::writeFile(dir("folder/.hidden"), 1);
    TestSupport::makeDir(dir("folder/sub"));
    QStringList visible = FS::contents(dir("folder"), false);
    visible.sort();
    EXPECT_EQ(visible, (QStringList{dir("folder/a"), dir("folder/sub")}));
    EXPECT_EQ(FS::contents(dir("folder"), true).size(), 3);
    EXPECT_TRUE(FS::contents(dir("folder/a"), true).isEmpty());
    EXPECT_TRUE(FS::contents(dir("missing"), true).isEmpty());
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
    EXPECT_EQ(FS::existingSubdirectories(dir.path(), {"file", "folder", "toFolder", "nothing"}),
              (QStringList{dir("folder"), dir("toFolder")}));
}

TEST(FS, ModificationDateAndOwner)
{
    TestSupport::ScratchDir dir;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    TestSupport::writeFile(dir("f"), 10, when);
    ASSERT_TRUE(FS::modificationDate(dir("f")));
    EXPECT_EQ(*FS::modificationDate(dir("f")), when);
    EXPECT_FALSE(FS::modificationDate(dir("missing")));
    EXPECT_TRUE(FS::isOwnedByCurrentUser(dir("f")));
    EXPECT_FALSE(FS::isOwnedByCurrentUser(dir("missing")));
}

TEST(FS, TempRootsLeaveOutAbsentOnes)
{
    FS::Testing::setTempRoots(std::nullopt, QStringLiteral("/c"), QStringLiteral("/t"));
    EXPECT_EQ(FS::tempRoots(), (QStringList{"/c", "/t"}));
    FS::Testing::setTempRoots(QStringLiteral("/u"), std::nullopt, QStringLiteral("/t"));
    EXPECT_EQ(FS::tempRoots(), (QStringList{"/u", "/t"}));
}

TEST(FS, DefaultTempRootsOnThisSystem)
{
#ifndef __APPLE__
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
    EXPECT_EQ(FS::pathExtension("/a/.hidden"), "");
    EXPECT_EQ(FS::pathExtension("/a/noext"), "");
    EXPECT_EQ(FS::parent("/a/b"), "/a");
    EXPECT_EQ(FS::parent("/a"), "/");
    EXPECT_EQ(FS::appending("/a/", "b/c"), "/a/b/c");
}

}
