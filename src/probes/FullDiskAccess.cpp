#include "FullDiskAccess.h"

#include "model/NativePath.h"
#include "platform/SystemSettings.h"

#include <QMutex>
#include <QUrl>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

QMutex probeMutex;
std::optional<QString> probeOverride;

// The file only a process holding the permission may open. Systems without
// such a permission have none: there the permission is always in force.
std::optional<QString> probePath()
{
    {
        QMutexLocker lock(&probeMutex);
        if (probeOverride)
            return probeOverride;
    }
#ifdef Q_OS_MACOS
    return QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");
#else
    return std::nullopt;
#endif
}

}

namespace FullDiskAccess {

bool isGranted()
{
    const std::optional<QString> path = probePath();
    if (!path)
        return true;
    // Opening is the whole test; nothing is read. The descriptor must not
    // survive into child processes nor outlive this call, and the open must
    // not wait: a FIFO there would block it until a writer came.
    const std::optional<QByteArray> native = NativePath::encode(*path);
    if (!native)
        return false;
    const int fd = ::open(native->constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void openSettings()
{
    const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    if (!url.isValid())
        return;
    SystemSettings::open(url);
}

void setProbePathForTesting(const QString& path)
{
    QMutexLocker lock(&probeMutex);
    if (path.isEmpty())
        probeOverride.reset();
    else
        probeOverride = path;
}

}
