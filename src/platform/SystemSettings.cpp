#include "SystemSettings.h"

#include <QProcess>

namespace SystemSettings {

void open(const QUrl& address)
{
#ifdef Q_OS_MACOS
    QProcess::startDetached(QStringLiteral("/usr/bin/open"), {address.toString()});
#else
    // Elsewhere there is no such settings page to show.
    Q_UNUSED(address);
#endif
}

}
