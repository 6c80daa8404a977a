#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// The mounts of this process's mount namespace, as the kernel lists them
// (/proc/self/mountinfo). Reading it asks no mounted file system anything, so
// a mount that stops answering cannot hold it. A removal asks it whether
// another volume is mounted inside what it is about to move or remove.
class MountTable {
public:
    // The table as it is now; empty when it cannot be read.
    [[nodiscard]] static MountTable read();
    // The table of a mountinfo text (for tests).
    [[nodiscard]] static MountTable parse(const QByteArray& text);

    // Whether the table could be read.
    [[nodiscard]] bool readable() const { return readable_; }

    // The type of file system of the mount with this id (the "mount" of
    // FileStatus), as the table names it: "ext4", "fuse.sshfs", "nfs4"…;
    // nothing for an id the table does not hold.
    [[nodiscard]] std::optional<QByteArray> typeOf(quint64 mountId) const;

    // The devices (st_dev) mounted with one of the kernel's virtual file
    // systems: proc, sysfs, devtmpfs, cgroup, debugfs and their kind, which
    // hold no disk bytes. Known by the type the table names (the file
    // system's magic number cannot tell devtmpfs from tmpfs).
    [[nodiscard]] QSet<quint64> virtualDevices() const;

    // Whether a file system of this type is served from elsewhere, a network
    // or a FUSE server, which can stop answering while it stays mounted
    // (sshfs and rclone once the network is gone, NFS or SMB when the server
    // is down): anything looked up there then waits for as long as it does
    // not answer.
    [[nodiscard]] static bool servedFromElsewhere(const QByteArray& type);

    // Where the mount lies that holds `path` (absolute and standardized, as
    // this namespace names it, read as written: links in it are not
    // followed), when its file system is served from elsewhere: the mount's
    // point. Nothing for a path on any other file system. Asks no file
    // system anything.
    [[nodiscard]] std::optional<QByteArray> servedFromElsewhereAt(const QByteArray& path) const;
    // Whether any mount of the table is served from elsewhere.
    [[nodiscard]] bool anyServedFromElsewhere() const;

    // What the table tells of the mounts at or below one entry.
    struct Inside {
        // False when it cannot tell: the table, or the folder's place in this
        // namespace (/proc/self/fd), or the mount holding it, could not be read.
        bool known = false;
        // The outermost mount's path relative to the entry, empty for the
        // entry itself; nothing when there is none.
        std::optional<QByteArray> at;
    };

    // The mounts at or below the entry `name` of the folder open at
    // `folderFd`. A mount counts that lies below the entry's place in its
    // file system however the entry was reached, through a bind mount of
    // that file system too. A btrfs subvolume is no mount: the table does
    // not list it.
    [[nodiscard]] Inside mountInside(int folderFd, const QByteArray& name) const;

private:
    struct Mount {
        quint64 id = 0;
        quint64 parent = 0;
        QByteArray device; // "major:minor" of the file system
        QByteArray root;   // the folder of its file system mounted here
        QByteArray point;  // where, in this namespace
        QByteArray type;   // of the file system
    };
    QList<Mount> mounts_;
    QHash<quint64, qsizetype> byId_; // index in mounts_
    bool readable_ = false;

    const Mount* byId(quint64 id) const;
};
