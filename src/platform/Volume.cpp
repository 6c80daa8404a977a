#include "Volume.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Volume {

bool isMountRoot(int folderFd, const char* name)
{
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(folderFd, name, flags, 0, &sx) != 0)
        return false;
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool findTop(int folderFd, Top& top, int& error)
{
    UniqueFd current(::openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        error = errno;
        return false;
    }
    struct stat here;
    if (::fstat(current.get(), &here) != 0) {
        error = errno;
        return false;
    }
    // Deep enough for any real tree; a loop cannot happen, but nothing here may spin.
    for (int depth = 0; depth < 4096; ++depth) {
        if (isMountRoot(current.get(), ""))
            break;
        UniqueFd up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up || ::fstat(up.get(), &above) != 0) {
            error = errno;
            return false;
        }
        // Where the mount-root attribute is unknown: a change of device, or the root of all.
        if (above.st_dev != here.st_dev || above.st_ino == here.st_ino)
            break;
        current = std::move(up);
        here = above;
    }
    top.folder = std::move(current);
    top.device = here.st_dev;
    top.inode = here.st_ino;
    return true;
}

}
