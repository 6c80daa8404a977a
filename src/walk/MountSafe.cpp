/*
 * Looks at entries without following links, and opens them through openat2, which refuses links
 * and mount crossings, falling back to openat when that call itself is refused.
 */
#include "MountSafe.h"

#include "FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace MountSafe {

bool look(int folderFd, const char* name, struct stat& status, bool& mountRoot)
{
    status = {};
    return FileStatus::readStatx(folderFd, name, false, status, mountRoot);
}

int open(int folderFd, const char* name, int flags)
{
    open_how how{};
    how.flags = flags | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folderFd, name, &how, sizeof how);
    // Only these errors mean openat2 itself was refused; any other, ELOOP or EXDEV included,
    // reaches the caller.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
        return int(fd);
    // A kernel without openat2: the caller checks what it opened.
    return ::openat(folderFd, name, flags | O_NOFOLLOW | O_CLOEXEC);
}

}
