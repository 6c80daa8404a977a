/*
 * Matches a path's extension, in any case, against a fixed set of extensions of folders shown as
 * single items; isPackage only extracts the extension and defers to isPackageExtension.
 */
#include "Packages.h"

#include "model/FS.h"

#include <QSet>

namespace Packages {

bool isPackageExtension(const QString& extension)
{
    // Built once on first use; C++ makes the initialization of a function-local static
    // thread-safe.
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char* e : {"app", "bundle", "framework", "plugin", "appex", "xpc", "kext", "xcarchive", "xcodeproj",
                              "xcworkspace", "playground", "photoslibrary", "musiclibrary", "fcpbundle", "logicx",
                              "rtfd", "pvm", "vmwarevm", "utm", "sparsebundle", "dsym", "prefpane", "qlgenerator",
                              "mdimporter", "saver"})
            set.insert(QString::fromLatin1(e));
        return set;
    }();
    return !extension.isEmpty() && extensions.contains(extension.toLower());
}

bool isPackage(const QString& path)
{
    return isPackageExtension(FS::pathExtension(path));
}

}
