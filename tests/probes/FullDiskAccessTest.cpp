/*
 * Tests FullDiskAccess::isGranted, which answers by trying to open a probe database whose path is
 * set with setProbePathForTesting. An empty path stands for a system without such a permission.
 * Each test sets the path it needs before asking.
 */
#include "fixtures/TestSupport.h"
#include "probes/FullDiskAccess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Counts the entries of /proc/self/fd, the process's open descriptors on Linux. The listing's own
// descriptor is counted in both calls, so two counts compare fairly.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

}

TEST(FullDiskAccessTest, WithoutSuchPermissionOnThisSystemItIsGranted)
{
    FullDiskAccess::setProbePathForTesting({});
    EXPECT_TRUE(FullDiskAccess::isGranted());
}

TEST(FullDiskAccessTest, AnswersFromTheOpenTestAndSeesAGrantWithoutRestart)
{
    ScratchDir dir;
    const QString db = dir(QStringLiteral("TCC/TCC.db"));
    FullDiskAccess::setProbePathForTesting(db);

    EXPECT_FALSE(FullDiskAccess::isGranted()); // the file does not exist
    writeText(db, "SQLite format 3");
    EXPECT_TRUE(FullDiskAccess::isGranted()); // next call, fresh answer
}

TEST(FullDiskAccessTest, UnreadableDatabaseIsNotGranted)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root opens any file";
    ScratchDir dir;
    const QString db = dir(QStringLiteral("TCC.db"));
    writeText(db, "x");
    // Leaves the owner only write permission, so opening the file to read fails.
    QFile::setPermissions(db, QFileDevice::WriteOwner);
    FullDiskAccess::setProbePathForTesting(db);
    EXPECT_FALSE(FullDiskAccess::isGranted());
}

TEST(FullDiskAccessTest, NoDescriptorIsLeftOpen)
{
    ScratchDir dir;
    const QString db = dir(QStringLiteral("TCC.db"));
    writeText(db, "x");
    FullDiskAccess::setProbePathForTesting(db);

    const int before = openDescriptors();
    // Over 500 calls, any descriptor kept open per call would show as a rise in the count.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(FullDiskAccess::isGranted());
    EXPECT_EQ(openDescriptors(), before);
}

// A FIFO at the database's path once blocked the open test until a writer
// came. The open does not wait; it succeeds, so the answer is granted.
TEST(FullDiskAccessTest, AFifoAtTheDatabasePathDoesNotBlockTheTest)
{
    ScratchDir dir;
    const QString db = dir(QStringLiteral("TCC.db"));
    makeHostileFile(db, HostileFile::fifo);
    FullDiskAccess::setProbePathForTesting(db);
    EXPECT_TRUE(FullDiskAccess::isGranted());
    // Restores the empty path so later tests do not probe the FIFO.
    FullDiskAccess::setProbePathForTesting({});
}
