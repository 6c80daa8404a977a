#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

// A file's status as every walk reads it: fstatat's record, the mount that
// holds the file, and whether something is mounted right there.
//
// It is read without asking a network or FUSE file system to refresh what the
// kernel already holds (AT_STATX_DONT_SYNC), and without triggering an
// automount: so the status of a mount point whose server stopped answering
// (sshfs, rclone, NFS when the network drops) is read from what the kernel
// knows instead of waiting for that server forever. Only the mounts' own
// roots are read that way in practice: anything looked up inside such a file
// system still asks its server, which is why no walk enters one.
struct FileStatus {
    struct stat st {};
    // The id of the mount that holds the file (the mount table's first
    // field); 0 where the kernel does not tell.
    std::uint64_t mount = 0;
    // The file is the root of a mount: another file system, or another place
    // of the same one (a bind mount, which keeps the device), is mounted here.
    bool mountRoot = false;
    // The immutable or append-only attribute is set: nobody, root included,
    // may remove the file, or change what the folder holds, until it is cleared.
    bool locked = false;

    // Both lie on one file system and one mount of it: neither another
    // device (a btrfs subvolume has one of its own) nor another mount.
    [[nodiscard]] bool sameMountAs(const FileStatus& other) const
    {
        return st.st_dev == other.st.st_dev && mount == other.mount;
    }

    // This entry of `folder` belongs to another file system than the folder:
    // another device, another mount, or the root of a mount (a bind mount
    // of the folder's own file system keeps its device). The one rule for
    // "something is mounted here" (a link is never a mount).
    [[nodiscard]] bool mountedIn(const FileStatus& folder) const
    {
        return !S_ISLNK(st.st_mode) && (mountRoot || !sameMountAs(folder));
    }

    // Reads `name` relative to the folder open at `folderFd` (AT_FDCWD: a
    // path; an empty name: the folder itself). A link at the end of the path
    // is followed only with `followLink`. False when it cannot be read, with
    // errno set.
    [[nodiscard]] static bool read(int folderFd, const char* name, bool followLink, FileStatus& status)
    {
        return readStatx(folderFd, name, followLink, status.st, status.mountRoot, &status.mount, &status.locked);
    }

    // The same into a bare record, for the walk's hot path.
    static bool readStatx(int folderFd, const char* name, bool followLink, struct stat& st, bool& mountRoot,
                          std::uint64_t* mount = nullptr, bool* locked = nullptr)
    {
        struct statx sx;
        const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (followLink ? 0 : AT_SYMLINK_NOFOLLOW)
            | (*name ? 0 : AT_EMPTY_PATH);
        if (::statx(folderFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0)
            return false;
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_mode = sx.stx_mode;
        st.st_nlink = sx.stx_nlink;
        st.st_uid = sx.stx_uid;
        st.st_gid = sx.stx_gid;
        st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
        st.st_size = off_t(sx.stx_size);
        st.st_blksize = blksize_t(sx.stx_blksize);
        st.st_blocks = blkcnt_t(sx.stx_blocks);
        st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
        st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
        st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
        mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        if (mount)
            *mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        if (locked)
            *locked = (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
        return true;
    }
};
