/*
 * Reads the inode flags by ioctl and writes them back without the immutable bit only when it was
 * set.
 */
#include "FileFlags.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

namespace FileFlags {

bool clearImmutable(int fd)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || !(flags & FS_IMMUTABLE_FL))
        return true;
    flags &= ~FS_IMMUTABLE_FL;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

}
