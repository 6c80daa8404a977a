/*
 * Provides the program's file-system helpers: path text arithmetic, the process-wide home and
 * temporary roots, status reads, one-level folder listings, measurements and entry dates. Calls
 * that reach the system first turn the path into bytes with nativeOf or NativePath::encode.
 * Status, listing and date reads run inside MountDeadline::run, and an absent result from it is
 * taken as nothing read. The roots are computed once, by the first call that needs them, through
 * std::call_once. The Testing setters are recorded for that computation when they run before it,
 * and patch the computed roots in place when they run after.
 */
#include "FS.h"

#include "model/MountDeadline.h"
#include "model/NativePath.h"
#include "model/SmallFile.h"
#include "walk/DiskUsage.h"
#include "walk/TreeWalk.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The process-wide locations filled by computeRoots. userTemp and userCache stay absent unless
// confstr supplies them or a test sets them.
struct Roots {
    QString home;
    QString canonicalHome;
    std::optional<QString> userTemp;
    std::optional<QString> userCache;
    QString privateTmp;
};

// rootsOnce guards the single computeRoots run. homeOverride, tempOverridden and tempOverride hold
// what the Testing setters gave, and computeRoots reads them when it runs after those setters.
std::once_flag rootsOnce;
Roots roots;
std::optional<QString> homeOverride;
bool tempOverridden = false;
Roots tempOverride;

// The path with every link resolved; empty when it cannot be resolved.
QString realPath(const QString& path)
{
    // A path with no bytes is treated as unresolvable rather than passed to realpath.
    const std::optional<QByteArray> native = NativePath::encode(path);
    if (!native || native->isEmpty())
        return {};
    // realpath writes at most PATH_MAX bytes here. A result that does not decode back to text also
    // gives empty.
    char resolved[PATH_MAX];
    if (!::realpath(native->constData(), resolved))
        return {};
    return NativePath::decode(QByteArray(resolved)).value_or(QString());
}

// Gives the fully resolved path when every link resolves, else the cleaned text as given, so a
// missing folder still yields a usable path.
QString resolvedFolder(const QString& path)
{
    const QString canonical = realPath(path);
    return canonical.isEmpty() ? FS::standardized(path) : canonical;
}

// The system's own text of a path it gave (the home folder, the working folder).
QString systemPath(const char* native)
{
    return native ? NativePath::decode(QByteArray(native)).value_or(QString()) : QString();
}

QString workingFolder()
{
    // getcwd fails with ERANGE when the buffer is too small. The buffer doubles from PATH_MAX
    // until the call succeeds; at 1 MiB, or on any other error, Qt's current path is used instead.
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return systemPath(buffer.data());
}

// A path's bytes for a system call; nothing when it has none (the call then fails as on a missing path).
std::optional<QByteArray> nativeOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return NativePath::encode(path);
}

void computeRoots()
{
    // $HOME as its bytes give it, so that a home whose name is not UTF-8 is still itself.
    const QString fromEnvironment = systemPath(std::getenv("HOME"));
    // An override from Testing::setHome wins over $HOME, and an unset or empty $HOME falls back to
    // QDir::homePath. The chosen text is cleaned, then resolved for canonicalHome.
    roots.home = FS::standardized(homeOverride ? *homeOverride
                                               : (fromEnvironment.isEmpty() ? QDir::homePath() : fromEnvironment));
    roots.canonicalHome = resolvedFolder(roots.home);
#ifdef _CS_DARWIN_USER_TEMP_DIR
    // Only where the _CS_DARWIN names are defined do the per-user temporary and cache folders come
    // from confstr; elsewhere both stay absent.
    roots.userTemp = FS::confstrURL(_CS_DARWIN_USER_TEMP_DIR);
    roots.userCache = FS::confstrURL(_CS_DARWIN_USER_CACHE_DIR);
#endif
    // Linux has no per-user temporary or cache folder of the system's own;
    // $TMPDIR and ~/.cache are not taken, as whole entries in temporary roots may be removed.
    roots.privateTmp = FS::exists(QStringLiteral("/private/tmp")) ? QStringLiteral("/private/tmp")
                                                                 : QStringLiteral("/tmp");
    // Test temp roots replace whatever the system gave, including turning a present folder into an
    // absent one.
    if (tempOverridden) {
        roots.userTemp = tempOverride.userTemp;
        roots.userCache = tempOverride.userCache;
        roots.privateTmp = tempOverride.privateTmp;
    }
}

const Roots& processRoots()
{
    // Concurrent first callers wait for the one computeRoots run; every later call returns the
    // same object.
    std::call_once(rootsOnce, computeRoots);
    return roots;
}

}

namespace FS {

// Purely textual: separators, "." and ".." are folded without touching the file system, so
// "/a//b/../c/" becomes "/a/c". Empty input stays empty.
QString standardized(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString cleaned = QDir::cleanPath(path);
    return cleaned;
}

QString decodedPath(std::string_view nativePath)
{
    return NativePath::decode(QByteArray(nativePath.data(), qsizetype(nativePath.size()))).value_or(QString());
}

// Joins with one added slash only when base does not already end in one: ("/a", "b") gives "/a/b"
// and ("/", "b") gives "/b". A leading slash in relative is kept as is.
QString appending(const QString& base, const QString& relative)
{
    if (relative.isEmpty())
        return base;
    if (base.endsWith('/'))
        return base + relative;
    return base + '/' + relative;
}

// Trailing slashes are chopped first, but never the last character, so "/a/b/" gives "b", a bare
// name is returned whole, and "/" gives an empty name.
QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

// Works on the cleaned text: "/a/b" gives "/a", "/a" gives "/", "/" gives "/", and a name without
// a slash gives ".".
QString parent(const QString& path)
{
    const QString p = standardized(path);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

QString pathExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf('.');
    // A dot that starts the name (".bashrc") or ends it ("a.") gives no extension; "a.tar.gz"
    // gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString home()
{
    return processRoots().home;
}

QString canonicalHome()
{
    return processRoots().canonicalHome;
}

QString homeURL(const QString& relative)
{
    return appending(home(), relative);
}

std::optional<QString> userTempDirectory()
{
    return processRoots().userTemp;
}

std::optional<QString> userCacheDirectory()
{
    return processRoots().userCache;
}

QString privateTmp()
{
    return processRoots().privateTmp;
}

QStringList tempRoots()
{
    // The order is user temp, user cache, then shared tmp. The first two are added whenever
    // present; tmp is added only when its text is not empty, which a Testing override can make it.
    QStringList list;
    if (auto temp = userTempDirectory())
        list.append(*temp);
    if (auto cache = userCacheDirectory())
        list.append(*cache);
    if (const QString tmp = privateTmp(); !tmp.isEmpty())
        list.append(tmp);
    return list;
}

std::optional<QString> confstrURL(int name)
{
    char buffer[1024] = {};
    // confstr returns 0 when the name has no value. A longer value is cut to the buffer, and the
    // last byte is forced to a terminator before the text is read as UTF-8.
    const size_t length = ::confstr(name, buffer, sizeof buffer);
    if (length < 1)
        return std::nullopt;
    buffer[sizeof buffer - 1] = '\0';
    const QString text = QString::fromUtf8(buffer);
    if (text.isEmpty())
        return std::nullopt;
    // Resolved like the home folder, falling back to the cleaned text when a link cannot be
    // resolved.
    return resolvedFolder(text);
}

std::optional<FileStatus> status(const QString& path, bool followLink)
{
    const std::optional<QByteArray> native = nativeOf(path);
    if (!native)
        return std::nullopt;
    // The lambda's optional says whether the status call succeeded, and run adds its own optional
    // around it. value_or flattens both absences into one nullopt.
    return MountDeadline::run(path, MountDeadline::Read::lookUp, [native = *native, followLink] {
               FileStatus read;
               return FileStatus::read(AT_FDCWD, native.constData(), followLink, read) ? std::optional(read)
                                                                                     : std::nullopt;
           })
        .value_or(std::nullopt);
}

bool exists(const QString& path)
{
    return status(path).has_value();
}

bool isDirectory(const QString& path)
{
    const std::optional<FileStatus> found = status(path);
    return found && S_ISDIR(found->st.st_mode);
}

namespace {

// One listing by the walking engine, nothing entered: a listing that breaks
// off part-way gives no entries, like one that cannot start. The folder may
// be reached through a link, as opening it by path would. Without `mounted`,
// every entry's status is read, and those of another file system are left
// out: where something is mounted, and a folder of another device (a btrfs
// subvolume or snapshot). Every probe lists its folders here, so a folder
// served from elsewhere is listed within the scan's deadline (MountDeadline).
QStringList listFolder(const QString& folder, bool includeHidden, bool mounted)
{
    const std::optional<QByteArray> native = nativeOf(folder);
    if (!native)
        return {};
    return MountDeadline::run(folder, MountDeadline::Read::open, [folder, native = *native, includeHidden, mounted] {
               QStringList list;
               const QString prefix = folder.endsWith('/') ? folder : folder + '/';
               TreeWalk walk;
               // Entry statuses are needed only to spot folders on another device, so they are
               // read only for ownContents.
               walk.statEntries = !mounted;
               walk.followRootLinks = true;
               walk.sharesThreads = !MountDeadline::onReadThread();
               walk.onFolder = [&](TreeWalk::Folder& listing) {
                   // Nothing is entered, so exactly the one requested folder is listed.
                   listing.skipAll();
                   list.reserve(qsizetype(listing.entries().size()));
                   // The listed folder's own device, compared with each folder entry's device.
                   const dev_t device = listing.status().st_dev;
                   for (const TreeWalk::Entry& entry : listing.entries()) {
                       if (!includeHidden && entry.name.front() == '.')
                           continue;
                       if (!mounted
                           && (entry.mountPoint
                               || (entry.status && S_ISDIR(entry.status->st_mode) && entry.status->st_dev != device)))
                           continue;
                       // Each path is the folder text, one slash and the decoded name, so "/a" and
                       // "/a/" both give "/a/x".
                       list.append(prefix + decodedPath(entry.name));
                   }
               };
               walk.run({native.toStdString()});
               return list;
           })
        .value_or(QStringList());
}

}

QStringList contents(const QString& folder, bool includeHidden)
{
    return listFolder(folder, includeHidden, true);
}

QStringList ownContents(const QString& folder, bool includeHidden)
{
    return listFolder(folder, includeHidden, false);
}

QStringList subfolders(const QString& folder)
{
    QStringList list;
    // Hidden entries are left out first. Each kind is then read with links followed, so a link to
    // a folder counts and a dangling link does not.
    for (const QString& entry : contents(folder, false)) {
        if (isDirectory(entry))
            list.append(entry);
    }
    return list;
}

bool isExecutableFile(const QString& path)
{
    const std::optional<FileStatus> found = status(path);
    const std::optional<QByteArray> native = nativeOf(path);
    // Both the regular-file check and access follow links. access judges X_OK with the process's
    // real user and group IDs.
    return found && native && S_ISREG(found->st.st_mode) && ::access(native->constData(), X_OK) == 0;
}

std::optional<QString> expandedFolder(const QString& value)
{
    // Not a path that the file system could be given faithfully.
    if (value.contains(QChar(0)))
        return std::nullopt;
    QString path = value;
    // Only a leading "~" is expanded. "~" and "~/x" use home(); "~name/x" splits at the first
    // slash into user "name" and rest "/x".
    if (path.startsWith('~')) {
        const qsizetype slash = path.indexOf('/');
        const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
        const QString rest = slash < 0 ? QString() : path.mid(slash);
        if (user.isEmpty()) {
            path = home() + rest;
        } else {
            // "~name": that user's home folder. An unknown user leaves nothing to expand, and the
            // text must not be read from the working folder instead: the value is ignored.
            const std::optional<QByteArray> name = NativePath::encode(user);
            if (!name)
                return std::nullopt;
            // getpwnam_r needs caller storage. The size sysconf suggests is used, or 16 KiB when
            // it gives none, doubling on ERANGE until 1 MiB.
            long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
            std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
            struct passwd entry;
            struct passwd* found = nullptr;
            int error;
            while ((error = ::getpwnam_r(name->constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
                   && buffer.size() < (1u << 20))
                buffer.resize(buffer.size() * 2);
            if (error != 0 || !found || !found->pw_dir)
                return std::nullopt;
            const QString userHome = systemPath(found->pw_dir);
            // A home entry that is not absolute would be read from the working folder, so it is
            // refused like an unknown user.
            if (!QDir::isAbsolutePath(userHome))
                return std::nullopt;
            path = userHome + rest;
        }
    }
    // Relative text is joined to the current working folder, then cleaned: "a/../b" becomes the
    // working folder plus "/b".
    if (!QDir::isAbsolutePath(path))
        path = appending(workingFolder(), path);
    return standardized(path);
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    std::optional<FileStatus> found = status(path);
    // A dangling link, whose target has no status, falls back to the link's own date.
    if (!found)
        found = status(path, false);
    if (!found)
        return std::nullopt;
    const struct stat& st = found->st;
    // Seconds and nanoseconds become milliseconds, dropping anything finer.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

QString displayPath(const QString& path)
{
    return NativePath::displayText(tildePath(path));
}

QString tildePath(const QString& path)
{
    // The prefix ends with a slash, so only paths strictly below home are shortened. Home itself
    // is returned unchanged, and so is a sibling such as "/h/ab" beside a home of "/h/a".
    const QString prefix = home() + '/';
    if (path.startsWith(prefix))
        return QStringLiteral("~/") + path.mid(prefix.size());
    return path;
}

QString displayName(const QString& path)
{
    return NativePath::displayText(lastComponent(path));
}

// Only the parent is resolved, never the last component, so a link at the end of the path is kept
// as itself.
QString canonicalPath(const QString& path)
{
    const QString standard = standardized(path);
    if (standard.isEmpty() || standard == QLatin1String("/"))
        return standard;
    const QString parentPath = parent(standard);
    QString resolvedParent = realPath(parentPath);
    // A missing parent: resolve what exists above it.
    if (resolvedParent.isEmpty())
        resolvedParent = parentPath == standard ? parentPath : canonicalPath(parentPath);
    return standardized(appending(resolvedParent, lastComponent(standard)));
}

Measurement measure(const QStringList& paths)
{
    // Paths without bytes are dropped. When none are left, nothing is walked and the zero Total
    // gives 0 bytes and an epoch date.
    std::vector<std::string> roots;
    roots.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        if (const std::optional<QByteArray> native = nativeOf(path))
            roots.push_back(native->toStdString());
    }
    const DiskUsage::Total total =
        roots.empty() ? DiskUsage::Total{} : DiskUsage::count(roots, DiskUsage::Totals::oneForAll).front();
    return {total.bytes, QDateTime::fromSecsSinceEpoch(total.newest, Qt::UTC), total.otherDeviceBelow,
            total.unreadableBelow};
}

qint64 totalSize(const QStringList& paths)
{
    return measure(paths).bytes;
}

qint64 size(const QString& path)
{
    return measure({path}).bytes;
}

QStringList existingSubdirectories(const QString& base, const QStringList& relatives)
{
    QStringList list;
    for (const QString& relative : relatives) {
        // Kept in the order given, each only when it is a folder, links followed.
        const QString path = appending(base, relative);
        if (isDirectory(path))
            list.append(path);
    }
    return list;
}

namespace {

// Set by Testing::setBirthTimesIgnored. Relaxed ordering suffices, since it only gates whether a
// birth time is reported.
std::atomic<bool> birthTimesIgnored{false};

QDateTime utcOfStatx(const struct statx_timestamp& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

}

std::optional<EntryTimes> entryTimes(const QString& path)
{
    const std::optional<QByteArray> native = nativeOf(path);
    if (!native)
        return std::nullopt;
    const std::optional<std::optional<struct statx>> read =
        MountDeadline::run(path, MountDeadline::Read::lookUp, [native = *native]() -> std::optional<struct statx> {
            struct statx found;
            // One statx call that does not follow a final link, does not trigger an automount and
            // does not force a remote sync. It asks for type, modification and birth times, and
            // each is used below only when stx_mask reports it filled.
            if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                        STATX_TYPE | STATX_MTIME | STATX_BTIME, &found) != 0)
                return std::nullopt;
            return found;
        });
    if (!read || !*read)
        return std::nullopt;
    const struct statx& status = **read;
    EntryTimes times;
    times.isDirectory = (status.stx_mask & STATX_TYPE) && S_ISDIR(status.stx_mode);
    if (status.stx_mask & STATX_MTIME)
        times.modified = utcOfStatx(status.stx_mtime);
    // Only where the file system keeps it: the mask says so, whatever the field holds.
    if ((status.stx_mask & STATX_BTIME) && !birthTimesIgnored.load(std::memory_order_relaxed))
        times.born = utcOfStatx(status.stx_btime);
    return times;
}

namespace Testing {
void setHome(const QString& path)
{
    homeOverride = path;
    // An empty roots.home means the roots are not computed yet, so recording the override is
    // enough; computeRoots will apply it.
    if (!roots.home.isEmpty()) {
        roots.home = standardized(path);
        roots.canonicalHome = resolvedFolder(roots.home);
    }
}

void setBirthTimesIgnored(bool ignored)
{
    birthTimesIgnored.store(ignored, std::memory_order_relaxed);
}

void setTempRoots(std::optional<QString> userTemp, std::optional<QString> userCache, std::optional<QString> tmp)
{
    tempOverridden = true;
    tempOverride.userTemp = std::move(userTemp);
    tempOverride.userCache = std::move(userCache);
    // An absent tmp becomes empty text, which tempRoots then leaves out.
    tempOverride.privateTmp = std::move(tmp).value_or(QString());
    if (!roots.home.isEmpty()) {
        roots.userTemp = tempOverride.userTemp;
        roots.userCache = tempOverride.userCache;
        roots.privateTmp = tempOverride.privateTmp;
    }
}
}

}
