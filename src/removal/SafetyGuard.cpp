// The last test before anything is removed. Whatever a probe offers, removal
// happens only inside the temporary roots, as an installer directly in the
// system application folder, or inside the home folder away from the user's
// documents, settings, keys and project folders.
//
// Every test that looks at where a path lies is made twice: on the path as
// given (standardized, links kept) and on its canonical form (parent links
// resolved). A link inside the home folder that leads back to the home folder
// must not turn ~/link/Documents into something other than ~/Documents.
#include "Deleter.h"

#include "model/FS.h"
#include "platform/Applications.h"
#include "platform/Packages.h"
#include "platform/Trash.h"
#include "probes/SystemData.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QStringList& protectedTable()
{
    static const QStringList table = {
        QStringLiteral("Library"),
        QStringLiteral("Library/Application Support"),
        QStringLiteral("Library/Caches"),
        QStringLiteral("Library/Developer"),
        QStringLiteral("Library/Containers"),
        QStringLiteral("Library/Group Containers"),
        QStringLiteral("Library/Preferences"),
        QStringLiteral("Library/Mobile Documents"),
        QStringLiteral("Library/Mail"),
        QStringLiteral("Library/Keychains"),
        QStringLiteral("Library/Logs"),
        QStringLiteral("Library/Messages"),
        QStringLiteral("Library/Saved Application State"),
        QStringLiteral("Library/HTTPStorages"),
        QStringLiteral("Library/WebKit"),
        QStringLiteral("Documents"),
        QStringLiteral("Desktop"),
        QStringLiteral("Downloads"),
        QStringLiteral("Pictures"),
        QStringLiteral("Music"),
        QStringLiteral("Movies"),
        QStringLiteral("Applications"),
        QStringLiteral("Public"),
        QStringLiteral(".Trash"),
        QStringLiteral(".ssh"),
        QStringLiteral(".gnupg"),
    };
    return table;
}

const QStringList& removableTable()
{
    static const QStringList table = {QStringLiteral(".cache"), QStringLiteral(".pnpm-store"),
                                      QStringLiteral(".konan"), QStringLiteral(".pub-cache"),
                                      QStringLiteral(".node-gyp")};
    return table;
}

int componentCount(const QString& standardizedPath)
{
    if (standardizedPath == QLatin1String("/"))
        return 1;
    // "/a/b" has the components "/", "a" and "b".
    return int(standardizedPath.count('/')) + 1;
}

// A folder with every link resolved, or its standardized path when it does not resolve.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? FS::standardized(path) : canonical;
}

// The forms of a location that a path must not equal: as given, with its
// parent's links resolved, and with every link resolved.
QStringList forms(const QString& path)
{
    const QString standard = FS::standardized(path);
    QStringList list{standard, FS::canonicalPath(standard)};
    const QString full = resolved(standard);
    if (!list.contains(full))
        list.append(full);
    return list;
}

// The system application folder of the installer rule.
QString systemApplicationsFolder()
{
    const QStringList folders = Applications::applicationFolders();
    const QString folder = folders.isEmpty() ? QStringLiteral("/Applications") : folders.first();
    return resolved(folder);
}

bool isSymbolicLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}

namespace Deleter {

QStringList protectedPaths()
{
    return protectedTable();
}

QStringList removableHomeFolders()
{
    return removableTable();
}

bool isAllowed(const QString& path, bool contentsOnly, const QStringList& projectRoots)
{
    // Locations are absolute; a relative one would depend on the working folder.
    if (!path.startsWith('/'))
        return false;

    const QString S = FS::standardized(path);
    const QString P = FS::canonicalPath(S);

    // Whole entries strictly inside a temporary root.
    for (const QString& root : FS::tempRoots()) {
        const QString standardRoot = FS::standardized(root);
        if (!standardRoot.isEmpty() && P.startsWith(standardRoot + '/'))
            return !contentsOnly;
    }

    // An installer directly in the system application folder.
    const QString applications = systemApplicationsFolder();
    if (P.startsWith(applications + '/') && componentCount(P) == componentCount(applications) + 1) {
        if (contentsOnly)
            return false;
        return SystemData::isMacOSInstaller(P);
    }

    // Inside the home folder only; the home folder itself never passes.
    const QString H = FS::home();
    const QString CH = FS::canonicalHome();
    if (!S.startsWith(H + '/'))
        return false;

    // No way out of the home folder through a linked parent.
    if (!P.startsWith(CH + '/') && P != S)
        return false;

    // A project folder is never removed or emptied itself.
    for (const QString& root : projectRoots) {
        if (root.isEmpty())
            continue;
        const QStringList rootForms = forms(root);
        if (rootForms.contains(S) || rootForms.contains(P))
            return false;
    }

    if (contentsOnly) {
        // Emptying a link would empty whatever it points to.
        return !isSymbolicLink(S);
    }

    for (const QString& relative : protectedTable()) {
        const QString given = H + '/' + relative;
        if (S == given || P == CH + '/' + relative || P == FS::canonicalPath(given))
            return false;
    }
    for (const QString& trash : {Trash::folder(), Trash::itemsFolder()}) {
        const QStringList trashForms = forms(trash);
        if (trashForms.contains(S) || trashForms.contains(P))
            return false;
    }

    const int depth = componentCount(S) - componentCount(H);
    const bool directChild = depth == 1 || FS::parent(P) == CH;
    if (directChild && FS::isDirectory(S)) {
        if (Packages::isPackage(S))
            return true;
        return removableTable().contains(FS::lastComponent(S));
    }
    return depth >= 1;
}

}
