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

// The file systems whose server can stop answering are known by the type the
// table names, one table for all: FUSE of every kind, the network and
// cluster ones. A path is held by the deepest mount at or above it (the later
// of two at one place), read as written.
TEST(MountTable, WhatIsServedFromElsewhereIsKnownByItsTypeAndPlace)
{
    struct Type {
        const char* type;
        bool served;
    };
    const Type types[] = {{"fuse", true},       {"fuseblk", true}, {"fuse.sshfs", true}, {"fuse.rclone", true},
                          {"nfs", true},        {"nfs4", true},    {"cifs", true},       {"smb3", true},
                          {"9p", true},         {"afs", true},     {"ceph", true},       {"glusterfs", true},
                          {"ext4", false},      {"btrfs", false},  {"tmpfs", false},     {"overlay", false},
                          {"squashfs", false},  {"nfsd", false},   {"fusectl", false},   {"proc", false}};
    for (const Type& t : types)
        EXPECT_EQ(MountTable::servedFromElsewhere(t.type), t.served) << t.type;

    const MountTable mounts = MountTable::parse("27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                "40 27 0:40 / /home/al/my\\040disk rw - fuse.sshfs host: rw\n"
                                                "43 40 0:43 / /home/al/my\\040disk/local rw - tmpfs tmpfs rw\n"
                                                "44 27 0:44 / /mnt/nas rw - nfs4 srv:/ rw\n"
                                                "45 27 0:45 / /proc/fs/nfsd rw - nfsd nfsd rw\n"
                                                "46 27 0:46 / /srv rw - ext4 /dev/vdb rw\n"
                                                "47 27 0:47 / /srv rw - cifs //x/y rw\n");
    struct Place {
        const char* path;
        std::optional<QByteArray> mount;
    };
    const Place places[] = {{"/home/al/my disk", "/home/al/my disk"},
                            {"/home/al/my disk/a/b", "/home/al/my disk"},
                            {"/home/al/my disk/local/x", std::nullopt},
                            {"/home/al/my disk2", std::nullopt},
                            {"/home/al", std::nullopt},
                            {"/mnt/nas/x", "/mnt/nas"},
                            {"/proc/fs/nfsd/x", std::nullopt},
                            {"/srv/x", "/srv"}};
    for (const Place& place : places)
        EXPECT_EQ(mounts.servedFromElsewhereAt(place.path), place.mount) << place.path;
}
