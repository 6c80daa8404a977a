#include "fixtures/TestSupport.h"
#include "model/MountTable.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

using namespace TestSupport;

// The kernel's file systems are known by the type the mount table names:
// devtmpfs apart from tmpfs, which the file system's magic number cannot tell.
TEST(MountTable, VirtualFileSystemsAreKnownByTheirType)
{
    const QByteArray table = "22 27 0:21 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
                             "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=1k\n"
                             "25 23 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
                             "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                             "40 27 0:40 / /home/al/my\\040disk rw master:1 shared:2 - fuse.sshfs host: rw\n"
                             "41 27 0:41 / /proc rw - proc proc rw\n"
                             "42 27 0:42 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                             "a line that is no mount\n";
    const MountTable mounts = MountTable::parse(table);
    EXPECT_EQ(mounts.virtualDevices(),
              (QSet<quint64>{quint64(makedev(0, 21)), quint64(makedev(0, 6)), quint64(makedev(0, 41)),
                                  quint64(makedev(0, 42))}));
    EXPECT_EQ(mounts.typeOf(40), "fuse.sshfs");
    EXPECT_EQ(mounts.typeOf(39), std::nullopt);
    EXPECT_TRUE(MountTable::read().virtualDevices().contains(quint64(lstatOf(QStringLiteral("/proc")).st_dev)));
}
