#include "SmallFile.h"

#include "model/MountDeadline.h"
#include "model/NativePath.h"
#include "walk/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFile {

std::optional<QByteArray> readAt(int folderFd, const QByteArray& name, qint64 bound, Links links, Overflow overflow)
{
    if (name.isEmpty() || name.contains('\0') || bound < 0)
        return std::nullopt;
    // Judged before opening: opening a device or a FIFO can itself have
    // effects (a FIFO's writer wakes, a tape rewinds).
    struct stat before {};
    const int statFlags = links == Links::refuse ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(folderFd, name.constData(), &before, statFlags) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    const int openFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    UniqueFd fd(::openat(folderFd, name.constData(), openFlags));
    if (!fd)
        return std::nullopt;
    // And again after: what was opened must be the file that was judged.
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev
        || after.st_ino != before.st_ino)
        return std::nullopt;

    // One byte past the bound tells a file that is too long. The declared size
    // only sizes the first buffer: files of /proc declare 0, sparse ones a lot.
    const qint64 wanted = bound + 1;
    qint64 capacity = std::clamp<qint64>(qint64(after.st_size) + 1, 4096, wanted);
    QByteArray bytes(qsizetype(capacity), Qt::Uninitialized);
    qint64 total = 0;
    while (total < wanted) {
        if (total == capacity) {
            capacity = std::min(capacity * 2, wanted);
            bytes.resize(qsizetype(capacity));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + total, size_t(capacity - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > bound) {
        if (overflow == Overflow::unreadable)
            return std::nullopt;
        total = bound;
    }
    bytes.resize(qsizetype(total));
    return bytes;
}

std::optional<QByteArray> read(const QString& path, qint64 bound, Links links, Overflow overflow)
{
    const auto native = NativePath::encode(path);
    if (!native)
        return std::nullopt;
    return MountDeadline::run(path, MountDeadline::Read::open,
                              [native = *native, bound, links, overflow] {
                                  return readAt(AT_FDCWD, native, bound, links, overflow);
                              })
        .value_or(std::nullopt);
}

}
