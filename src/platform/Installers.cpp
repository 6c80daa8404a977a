#include "Installers.h"

#include "Applications.h"
#include "model/FS.h"

namespace Installers {

bool isMacOSInstaller(const QString& path)
{
    // The removal asks this of every entry it deletes for good, the guard of
    // every entry of the system application folder: the name tests come first
    // so that only likely installers cost a read of their Info.plist.
    if (FS::pathExtension(path) != QLatin1String("app"))
        return false;
    const QString name = FS::lastComponent(path);
    if (!name.startsWith(QLatin1String("Install macOS")) && !name.startsWith(QLatin1String("Installa macOS")))
        return false;
    if (!FS::isDirectory(path))
        return false;
    const std::optional<QString> identifier = Applications::bundleIdentifier(path);
    return identifier && identifier->startsWith(QLatin1String("com.apple.InstallAssistant"));
}

}
