/*
 * Reports the built version, or "1.0" when the build provided none.
 */
#include "AppInfo.h"

#include "app/BuildConfig.h"

namespace AppInfo {

QString version()
{
    const QString built = QString::fromUtf8(BuildConfig::version);
    return built.isEmpty() ? QStringLiteral("1.0") : built;
}

}
