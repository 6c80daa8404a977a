/*
 * Finds installed applications: .app bundles in a fixed list of application folders, keyed by
 * their CFBundleIdentifier, and desktop entries in the XDG applications folders, keyed by file
 * name without ".desktop". Index gathers both once, at construction. all returns the bundles
 * first, then the desktop entries that are still regular files, named by their Name line.
 * runningIdentifiers looks in /proc for processes whose executable lies inside a bundle. Tests can
 * replace both folder lists under a mutex.
 */
#include "Applications.h"

#include "Plist.h"
#include "UserFolders.h"
#include "model/FS.h"
#include "model/NativePath.h"
#include "model/SmallFile.h"

#include <QFile>
#include <QMutex>

#include <sys/stat.h>

namespace {

// Guards both overrides; each reader holds it only while checking and copying its list.
QMutex overrideMutex;
std::optional<QStringList> appFoldersOverride;
std::optional<QStringList> desktopFoldersOverride;

// Application bundles among the entries of a folder down to four levels (folders
// are searched down to three levels below it); the inside of a
// bundle is not searched, except its "Wrapper" folder, where iPhone and iPad
// apps keep the application itself.
void collectBundles(const QString& folder, int level, QStringList& bundles)
{
    for (const QString& entry : FS::contents(folder, false)) {
        if (FS::pathExtension(entry) == QLatin1String("app")) {
            bundles.append(entry);
            // Only the Wrapper folder's own entries are listed, and its .app entries follow their
            // outer bundle.
            for (const QString& wrapped : FS::contents(FS::appending(entry, QStringLiteral("Wrapper")), false))
                if (FS::pathExtension(wrapped) == QLatin1String("app"))
                    bundles.append(wrapped);
        } else if (level < 4) {
            struct stat st;
            const std::optional<QByteArray> native = NativePath::encode(entry);
            // Links are not followed: a link could lead the search anywhere.
            if (native && ::lstat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode))
                collectBundles(entry, level + 1, bundles);
        }
    }
}

QStringList bundlesIn(const QString& folder)
{
    QStringList bundles;
    collectBundles(folder, 1, bundles);
    return bundles;
}

// A desktop entry's Name; empty when it has none or cannot be read.
QString desktopEntryName(const QString& path)
{
    const std::optional<QByteArray> text = SmallFile::read(path, SmallFile::configBound);
    if (!text)
        return {};
    bool inEntry = false;
    for (const QByteArray& rawLine : text->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // Each section header switches the state, so Name comes only from [Desktop Entry] and not
        // from later action sections. The first "Name=" line wins, and localized "Name[xx]=" keys
        // never match.
        if (line.startsWith('['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Name=")))
            return line.mid(5).trimmed();
    }
    return {};
}

// A regular file, the target of a link at the path counting: what the
// desktop looks at for an entry.
bool isRegularFile(const QString& path)
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    struct stat st;
    return native && ::stat(native->constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}

namespace Applications {

QStringList applicationFolders()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (appFoldersOverride)
            return *appFoldersOverride;
    }
    return {QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
            FS::homeURL(QStringLiteral("Applications")), QStringLiteral("/Library/Application Support"),
            QStringLiteral("/System/Library/CoreServices")};
}

QStringList desktopEntryFolders()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (desktopFoldersOverride)
            return *desktopFoldersOverride;
    }
    QStringList folders;
    folders.append(FS::appending(UserFolders::dataHome(), QStringLiteral("applications")));
    // An unset or empty XDG_DATA_DIRS falls back to the usual default, and empty pieces of the
    // list are skipped.
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(':', Qt::SkipEmptyParts))
        folders.append(FS::appending(dir, QStringLiteral("applications")));
    folders.append(QStringLiteral("/var/lib/flatpak/exports/share/applications"));
    return folders;
}

std::optional<QString> bundleIdentifier(const QString& bundlePath)
{
    const QString contents = FS::appending(bundlePath, QStringLiteral("Contents"));
    // A bundle with a Contents folder keeps Info.plist there. One without it keeps Info.plist at
    // its top.
    const QString info = FS::isDirectory(contents) ? FS::appending(contents, QStringLiteral("Info.plist"))
                                                   : FS::appending(bundlePath, QStringLiteral("Info.plist"));
    const QString identifier = Plist::readDictionary(info).value(QStringLiteral("CFBundleIdentifier")).toString();
    // An empty identifier counts as none, so the bundle stays out of the index.
    if (identifier.isEmpty())
        return std::nullopt;
    return identifier;
}

Index::Index()
{
    for (const QString& folder : applicationFolders()) {
        for (const QString& bundle : bundlesIn(folder)) {
            if (auto identifier = bundleIdentifier(bundle))
                bundles_[*identifier].append(bundle);
        }
    }
    for (const QString& folder : desktopEntryFolders()) {
        for (const QString& entry : FS::contents(folder, false)) {
            const QString name = FS::lastComponent(entry);
            if (name.endsWith(QLatin1String(".desktop")))
                desktopEntries_[name.chopped(8)].append(entry);
        }
    }
}

QList<Found> Index::all(const QString& identifier) const
{
    QList<Found> found;
    for (const QString& bundle : bundles_.value(identifier))
        found.append(Found{bundle, FS::lastComponent(bundle)});
    for (const QString& entry : desktopEntries_.value(identifier)) {
        // Checked at lookup, not while indexing, so an entry that has gone or is a broken link is
        // passed over.
        if (!isRegularFile(entry))
            continue;
        QString name = desktopEntryName(entry);
        if (name.isEmpty())
            name = identifier;
        found.append(Found{entry, name});
    }
    return found;
}

std::optional<Found> Index::first(const QString& identifier) const
{
    const QList<Found> found = all(identifier);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QSet<QString> Index::identifiers() const
{
    QSet<QString> identifiers;
    for (auto it = bundles_.cbegin(); it != bundles_.cend(); ++it)
        identifiers.insert(it.key());
    for (auto it = desktopEntries_.cbegin(); it != desktopEntries_.cend(); ++it)
        identifiers.insert(it.key());
    return identifiers;
}

QSet<QString> runningIdentifiers()
{
    QSet<QString> identifiers;
    for (const QString& entry : FS::contents(QStringLiteral("/proc"), false)) {
        const QString pid = FS::lastComponent(entry);
        bool numeric = false;
        // Only the numeric names in /proc are processes; entries such as "self" are skipped.
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const QString exe = QFile::symLinkTarget(entry + QStringLiteral("/exe"));
        // at + 4 keeps ".app", so "/x/Foo.app/Contents/MacOS/foo" gives the bundle "/x/Foo.app".
        const qsizetype at = exe.indexOf(QLatin1String(".app/Contents/"));
        if (at < 0)
            continue;
        if (auto id = bundleIdentifier(exe.left(at + 4)))
            identifiers.insert(*id);
    }
    return identifiers;
}

void setFoldersForTesting(const QStringList& applicationFolders, const QStringList& desktopEntryFolders)
{
    QMutexLocker lock(&overrideMutex);
    appFoldersOverride = applicationFolders;
    desktopFoldersOverride = desktopEntryFolders;
}

}
