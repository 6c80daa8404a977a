#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/MountDeadline.h"
#include "model/MountTable.h"
#include "model/ProbeFolder.h"
#include "model/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The threads of this process that the deadline left held on a read.
int heldReads()
{
    int held = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        held += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "pulvo-read";
    }
    return held;
}

}

// A FUSE file system whose server stopped answering, as sshfs and rclone are
// once the network is gone. Listing it is given up at the deadline and gives
// what a missing folder gives; from then on the mount is silent and every read
// below it gives the same at once, holding no further thread. Its mount point's
// own status is read from what the kernel holds, without asking the server, and
// a folder elsewhere is read as before.
TEST(MountDeadline, AReadOfAMountThatStoppedAnsweringEndsAtTheDeadline)
{
    ScratchDir dir;
    makeDir(dir("remote"));
    writeFile(dir("local/file"), 10);
    const SilentFuse fuse(dir("remote"), SilentFuse::Requests::wait);
    if (!fuse.mounted())
        GTEST_SKIP() << fuse.why;
    MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(200));
    const auto restore = qScopeGuard([] { MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(0)); });
    const MountTable mounts = MountTable::read();
    const MountDeadline deadline([&mounts](const QByteArray& path) { return mounts.servedFromElsewhereAt(path); });

    EXPECT_TRUE(FS::isDirectory(dir("remote")));
    EXPECT_FALSE(fuse.asked());
    EXPECT_TRUE(FS::contents(dir("remote"), true).isEmpty());
    EXPECT_TRUE(fuse.asked());
    EXPECT_EQ(heldReads(), 1);

    EXPECT_FALSE(FS::exists(dir("remote/x")));
    EXPECT_FALSE(FS::entryTimes(dir("remote/x")));
    EXPECT_FALSE(SmallFile::read(dir("remote/x"), SmallFile::configBound));
    EXPECT_TRUE(ProbeFolder(dir("remote/x")).subfolders().isEmpty());
    EXPECT_TRUE(FS::ownContents(dir("remote"), true).isEmpty());
    EXPECT_EQ(heldReads(), 1);

    EXPECT_EQ(FS::contents(dir("local"), false), QStringList{dir("local/file")});
    EXPECT_EQ(deadline.silentFolders(), QStringList{dir("remote")});

    // A link that leads there, as ~/Downloads linked into an sshfs mount, is
    // the same place: given up with it, at once (it once held the read until
    // the server's connection was cut).
    ASSERT_EQ(::symlink(QFile::encodeName(dir("remote")).constData(), QFile::encodeName(dir("local/away")).constData()), 0);
    ASSERT_EQ(::symlink("../local/away/sub", QFile::encodeName(dir("local/deeper")).constData()), 0);
    EXPECT_TRUE(FS::isDirectory(dir("local/away")));
    EXPECT_TRUE(FS::contents(dir("local/away"), true).isEmpty());
    EXPECT_TRUE(FS::contents(dir("local/deeper"), true).isEmpty());
    EXPECT_FALSE(SmallFile::read(dir("local/deeper/x"), SmallFile::configBound));
    EXPECT_EQ(heldReads(), 1);
    EXPECT_EQ(deadline.silentFolders(), QStringList{dir("remote")});
    EXPECT_FALSE(fuse.cutOff());
}
