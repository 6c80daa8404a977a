#include "Volume.h"

#include "walk/FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Volume {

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
        FileStatus own;
        if (FileStatus::read(current.get(), "", false, own) && own.mountRoot)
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
