#include "MountSafe.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace MountSafe {

bool look(int folderFd, const char* name, struct stat& status, bool& mountRoot)
{
    // AT_STATX_DONT_SYNC: a mount point's status is what the kernel holds of
    // the mounted root, where asking the file system could wait forever.
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(folderFd, name, flags, STATX_BASIC_STATS, &sx) != 0)
        return false;
    status = {};
    status.st_dev = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    status.st_ino = sx.stx_ino;
    status.st_mode = sx.stx_mode;
    status.st_nlink = sx.stx_nlink;
    status.st_uid = sx.stx_uid;
    status.st_gid = sx.stx_gid;
    status.st_rdev = ::makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    status.st_size = off_t(sx.stx_size);
    status.st_blksize = blksize_t(sx.stx_blksize);
    status.st_blocks = blkcnt_t(sx.stx_blocks);
    status.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    status.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    status.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

int open(int folderFd, const char* name, int flags)
{
    open_how how{};
    how.flags = flags | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folderFd, name, &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
        return int(fd);
    // A kernel without openat2: the caller checks what it opened.
    return ::openat(folderFd, name, flags | O_NOFOLLOW | O_CLOEXEC);
}

}
