#include "DiskInfo.h"

#include "FS.h"
#include "L10n.h"
#include "NativePath.h"

#include <QStorageInfo>

#include <limits>
#include <sys/statvfs.h>

namespace {

// Block counts times the block size; a volume beyond the signed range reads as the largest figure.
qint64 diskBytes(unsigned long long blocks, unsigned long long blockSize)
{
    unsigned long long bytes = 0;
    if (__builtin_mul_overflow(blocks, blockSize, &bytes) || bytes > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    return qint64(bytes);
}

}

qint64 DiskInfo::used() const
{
    return std::max<qint64>(0, total - available);
}

DiskInfo DiskInfo::current()
{
    DiskInfo info;
    const QString fallbackName = L10n::text("Disco", "Disk");
    info.name = fallbackName;
    // The volume that holds the home folder, which on Linux is often not "/"
    // (a separate /home). Its figures come from the home's own bytes, so that
    // a home whose name is not UTF-8 is measured all the same.
    const QString home = FS::home();
    const std::optional<QByteArray> native = NativePath::encode(home);
    struct statvfs volume {};
    if (!native || native->isEmpty() || ::statvfs(native->constData(), &volume) != 0)
        return info;
    info.total = diskBytes(volume.f_blocks, volume.f_frsize);
    // What a user without the administrator's reserve can still write.
    info.available = diskBytes(volume.f_bavail, volume.f_frsize);
    // Only the label is asked of the mount table.
    const QStorageInfo storage(home);
    if (storage.isValid() && storage.isReady()) {
        const QString label = storage.displayName();
        // QStorageInfo falls back to the root path when the volume has no label.
        if (!label.isEmpty() && label != storage.rootPath())
            info.name = label;
    }
    return info;
}
