#include "DiskInfo.h"

#include "L10n.h"

#include <QStorageInfo>

qint64 DiskInfo::used() const
{
    return std::max<qint64>(0, total - available);
}

DiskInfo DiskInfo::current()
{
    DiskInfo info;
    const QStorageInfo storage(QStringLiteral("/"));
    const QString fallbackName = L10n::text("Disco", "Disk");
    if (!storage.isValid() || !storage.isReady()) {
        info.name = fallbackName;
        return info;
    }
    info.name = storage.displayName();
    // QStorageInfo falls back to the root path when the volume has no label.
    if (info.name.isEmpty() || info.name == storage.rootPath())
        info.name = fallbackName;
    info.total = std::max<qint64>(0, storage.bytesTotal());
    info.available = std::max<qint64>(0, storage.bytesAvailable());
    return info;
}
