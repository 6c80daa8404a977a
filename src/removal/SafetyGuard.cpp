// Every test that looks at where a path lies is made twice: on the path as
// given (standardized, links kept) and on its canonical form (the holding
// folder's links resolved). A link inside the home folder that leads back to
// the home folder must not turn ~/link/Documents into something other than
// ~/Documents. What the guard looks at on disk it looks at through the
// location's opened folder, the one the removal then works in.
#include "SafetyGuard.h"

#include "Location.h"
#include "model/FS.h"
#include "platform/Applications.h"
#include "platform/Installers.h"
#include "platform/Packages.h"
#include "platform/Trash.h"
#include "walk/MountSafe.h"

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
QString fullyResolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? FS::standardized(path) : canonical;
}

// The forms of a location that a path must not equal: as given, with its
// holding folder's links resolved, and with every link resolved.
QStringList forms(const QString& path)
{
    const QString standard = FS::standardized(path);
    QStringList list{standard, FS::canonicalPath(standard)};
    const QString full = fullyResolved(standard);
    if (!list.contains(full))
        list.append(full);
    return list;
}

// The system application folder of the installer rule.
QString systemApplicationsFolder()
{
    const QStringList folders = Applications::applicationFolders();
    const QString folder = folders.isEmpty() ? QStringLiteral("/Applications") : folders.first();
    return fullyResolved(folder);
}

bool isSymbolicLink(const Location& location)
{
    return location.present() && S_ISLNK(location.entry.st_mode);
}

// The entry is a folder, a link at it followed; what a mount point there
// holds is taken as the kernel holds it, never asked of the mounted file system.
bool isDirectory(const Location& location)
{
    struct statx sx;
    return location.folder.valid()
        && ::statx(location.folder.get(), location.name.constData(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &sx)
               == 0
        && (sx.stx_mask & STATX_TYPE) && S_ISDIR(sx.stx_mode);
}

// What is mounted at the entry belongs to another volume, or another place.
bool isMountPoint(const Location& location)
{
    if (!location.present() || S_ISLNK(location.entry.st_mode))
        return false;
    struct stat folderStatus;
    struct stat entry;
    bool mountRoot = false;
    if (::fstat(location.folder.get(), &folderStatus) != 0
        || !MountSafe::look(location.folder.get(), location.name.constData(), entry, mountRoot))
        return true;
    return entry.st_dev != folderStatus.st_dev || mountRoot;
}

// How far a removal reaches into the located entry.
enum class GuardReach {
    whole,      // the entry itself
    contents,   // what the folder holds, the folder kept
    trashItems, // the home Trash's entries, by the Trash item
};

bool judgeLocation(const Location& location, GuardReach reach, const QStringList& projectRoots)
{
    // Only what stands for exactly its bytes; locations are absolute, since a
    // relative one would depend on the working folder.
    if (!location.faithful || !location.path.startsWith('/'))
        return false;

    const QString& standardPath = location.path;
    const QString& canonicalPath = location.canonicalPath;
    const bool contentsOnly = reach != GuardReach::whole;

    // The Trash's own folders, wherever they lie and whatever path leads
    // there: taken away, emptied or moved into themselves, they would take
    // trashed entries or their records with them ("info" emptied leaves every
    // entry without its record). Only the Trash item empties the home Trash's
    // items folder, and nothing else.
    const bool trashFolder = location.present() && Trash::isTrashFolder(location.folder.get(), location.name);
    if (reach == GuardReach::trashItems
            ? !(trashFolder && Trash::isHomeItemsFolder(location.folder.get(), location.name))
            : trashFolder)
        return false;

    // Whole entries strictly inside a temporary root.
    for (const QString& root : FS::tempRoots()) {
        const QString standardRoot = FS::standardized(root);
        if (!standardRoot.isEmpty() && canonicalPath.startsWith(standardRoot + '/'))
            return !contentsOnly;
    }

    // An installer directly in the system application folder.
    const QString applications = systemApplicationsFolder();
    if (canonicalPath.startsWith(applications + '/')
        && componentCount(canonicalPath) == componentCount(applications) + 1) {
        if (contentsOnly)
            return false;
        return Installers::isMacOSInstaller(canonicalPath);
    }

    // Inside the home folder only; the home folder itself never passes.
    const QString home = FS::home();
    const QString canonicalHome = FS::canonicalHome();
    if (!standardPath.startsWith(home + '/'))
        return false;

    // No way out of the home folder through a linked holding folder.
    if (!canonicalPath.startsWith(canonicalHome + '/') && canonicalPath != standardPath)
        return false;

    // A project folder is never removed or emptied itself.
    for (const QString& root : projectRoots) {
        if (root.isEmpty())
            continue;
        const QStringList rootForms = forms(root);
        if (rootForms.contains(standardPath) || rootForms.contains(canonicalPath))
            return false;
    }

    if (contentsOnly) {
        // Emptying a link would empty whatever it points to, and emptying a
        // mount point would empty another volume or another place.
        return !isSymbolicLink(location) && !isMountPoint(location);
    }

    for (const QString& relative : protectedTable()) {
        const QString given = home + '/' + relative;
        if (standardPath == given || canonicalPath == canonicalHome + '/' + relative
            || canonicalPath == FS::canonicalPath(given))
            return false;
    }
    for (const QString& trash : {Trash::folder(), Trash::itemsFolder(), FS::appending(Trash::folder(), QStringLiteral("info"))}) {
        const QStringList trashForms = forms(trash);
        if (trashForms.contains(standardPath) || trashForms.contains(canonicalPath))
            return false;
    }

    const int depth = componentCount(standardPath) - componentCount(home);
    const bool directChild = depth == 1 || FS::parent(canonicalPath) == canonicalHome;
    if (directChild && isDirectory(location)) {
        if (Packages::isPackage(standardPath))
            return true;
        return removableTable().contains(FS::lastComponent(standardPath));
    }
    return depth >= 1;
}

}

namespace SafetyGuard {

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
    return isAllowed(Location::of(path), contentsOnly, projectRoots);
}

bool isAllowed(const Location& location, bool contentsOnly, const QStringList& projectRoots)
{
    return judgeLocation(location, contentsOnly ? GuardReach::contents : GuardReach::whole, projectRoots);
}

bool mayEmptyTrash(const Location& location, const QStringList& projectRoots)
{
    return judgeLocation(location, GuardReach::trashItems, projectRoots);
}

}
