// Every place the guard keeps is known by device and inode, read once when
// the guard is made, and every entry is judged by the same pair read from the
// folder the removal then works in: no spelling of a path (a link to the
// home, a bind mount of the home or of the folder above it, "..") turns a
// kept place into something else. What the path text still decides is where
// an entry lies outside the home folder (a temporary root, the system
// application folder), and only for an entry whose folder the climb did not
// find in the home.
#include "SafetyGuard.h"

#include "Location.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountTable.h"
#include "model/NativePath.h"
#include "platform/Applications.h"
#include "platform/Installers.h"
#include "platform/Packages.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"
#include "walk/FileStatus.h"
#include "walk/SysError.h"
#include "walk/TreeWalk.h"
#include "walk/UniqueFd.h"

#include <QFileInfo>

#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/statfs.h>
#include <unistd.h>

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

// Where the user's settings and data live on Linux, kept as the protected
// folders are, besides wherever the variables point.
const QStringList& linuxDataFolders()
{
    static const QStringList table = {QStringLiteral(".local"), QStringLiteral(".local/share"),
                                      QStringLiteral(".config"), QStringLiteral(".local/state")};
    return table;
}

// Deep enough for any real tree; nothing here may spin.
constexpr int maxClimb = 4096;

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

std::pair<quint64, quint64> identityOf(const FileStatus& status)
{
    return {quint64(status.st.st_dev), quint64(status.st.st_ino)};
}

QString guardErrorText(int error)
{
    return QString::fromStdString(systemErrorText(error ? error : EIO));
}

Refusal refused(Refusal::Reason reason, const QByteArray& inside = {})
{
    Refusal refusal;
    refusal.reason = reason;
    refusal.inside = inside;
    return refusal;
}

Refusal cannotTell(const QString& why)
{
    Refusal refusal;
    refusal.reason = Refusal::Reason::unknown;
    refusal.why = why;
    return refusal;
}

QString statusUnreadableText(int error)
{
    return L10n::text(QStringLiteral("il suo stato non è leggibile: "), QStringLiteral("its status cannot be read: "))
           + guardErrorText(error);
}

// The entry is a folder, a link at it followed; what a mount point there
// holds is taken as the kernel holds it, never asked of the mounted file system.
bool isLocatedDirectory(const Location& location)
{
    FileStatus status;
    return FileStatus::read(location.folder.get(), location.name.constData(), true, status)
           && S_ISDIR(status.st.st_mode);
}

// The outermost btrfs subvolume at or below a located folder, by its path
// relative to the folder. A subvolume has a device of its own but is no
// mount, so the mount table does not list it: only a look through the
// folder finds one, made where the folder lies on btrfs alone, so that other
// file systems pay nothing. A refusal when one is found, or when part of the
// folder could not be looked through.
std::optional<Refusal> subvolumeInside(const Location& location)
{
    struct statfs fs;
    if (!S_ISDIR(location.entry.st.st_mode))
        return std::nullopt;
    if (::fstatfs(location.folder.get(), &fs) != 0)
        return cannotTell(statusUnreadableText(errno));
    if (fs.f_type != BTRFS_SUPER_MAGIC)
        return std::nullopt;

    // Through the folder the guard judged, never through the path again.
    const std::string root = "/proc/self/fd/" + std::to_string(location.folder.get()) + '/'
                             + location.name.toStdString();
    std::mutex lock;
    std::optional<QByteArray> found;
    std::optional<QByteArray> unreadable;
    bool rootSeen = false;
    TreeWalk walk;
    walk.statEntries = false; // the folders' status is read all the same, and only a folder can be a subvolume
    walk.onRoot = [&](const TreeWalk::Root& seen) {
        rootSeen = seen.status && seen.status->st_dev == location.entry.st.st_dev
                   && seen.status->st_ino == location.entry.st.st_ino;
        return rootSeen;
    };
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const auto relative = [&](const std::string& path) {
            return QByteArray(path.data() + root.size() + 1, qsizetype(path.size() - root.size() - 1));
        };
        const auto outermost = [](std::optional<QByteArray>& kept, const QByteArray& path) {
            if (!kept || path.count('/') < kept->count('/'))
                kept = path;
        };
        if (!folder.readable()) {
            const std::lock_guard<std::mutex> hold(lock);
            outermost(unreadable, folder.depth() == 0 ? QByteArray() : relative(std::string(folder.path())));
            return;
        }
        const dev_t device = folder.status().st_dev;
        for (std::size_t i = 0; i < folder.entries().size(); ++i) {
            const TreeWalk::Entry& entry = folder.entries()[i];
            if (entry.status && S_ISDIR(entry.status->st_mode) && entry.status->st_dev != device && !entry.mountPoint) {
                const std::lock_guard<std::mutex> hold(lock);
                outermost(found, relative(folder.entryPath(i)));
            }
        }
    };
    walk.run({root});
    if (found)
        return refused(Refusal::Reason::subvolume, *found);
    if (!rootSeen)
        return cannotTell(L10n::text(QStringLiteral("non riesco a esaminarne il contenuto"),
                                     QStringLiteral("what it holds cannot be looked through")));
    if (unreadable) {
        const QString where = FS::displayPath(
            NativePath::decode(unreadable->isEmpty() ? location.nativePath : location.nativePath + '/' + *unreadable)
                .value_or(QString()));
        return cannotTell(L10n::text(QStringLiteral("una cartella al suo interno non è leggibile: "),
                                     QStringLiteral("a folder inside it cannot be read: "))
                          + where);
    }
    return std::nullopt;
}

}

SafetyGuard::SafetyGuard(const QStringList& projectRoots, const UserFolders& userFolders)
{
    const std::optional<QByteArray> home = NativePath::encode(FS::home());
    const UniqueFd homeFd(home && home->startsWith('/') ? ::open(home->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                                        : -1);
    FileStatus homeStatus;
    if (homeFd && FileStatus::read(homeFd.get(), "", false, homeStatus)) {
        home_ = identityOf(homeStatus);
        keepFolderAndAbove(homeFd.get(), Kept::always);
    } else {
        homeUnreadable_ = L10n::text(QStringLiteral("la cartella Inizio non è leggibile: "),
                                     QStringLiteral("the home folder cannot be read: "))
                          + guardErrorText(homeFd ? errno : (home ? errno : EILSEQ));
    }

    for (const QString& relative : protectedTable() + linuxDataFolders())
        keep(FS::homeURL(relative), Kept::wholeOnly);
    for (const QString& base : {UserFolders::dataHome(), UserFolders::configHome(), UserFolders::stateHome()})
        keep(base, Kept::wholeOnly);
    for (const UserFolders::Kind kind : UserFolders::allKinds)
        keep(userFolders.path(kind), Kept::wholeOnly);
    // Its own folders are judged by the Trash; what holds them is kept here.
    keep(Trash::folder(), Kept::wholeOnly);

    // A project folder is never removed or emptied itself; what lies inside,
    // or around it, is the rules' to judge.
    for (const QString& root : projectRoots)
        keep(root, Kept::always, Holders::none);

    for (const QString& root : FS::tempRoots()) {
        const std::optional<QByteArray> native = NativePath::encode(root);
        FileStatus status;
        if (!root.isEmpty() && native && FileStatus::read(AT_FDCWD, native->constData(), true, status))
            tempRoots_.append({fullyResolved(root), status.mount});
    }
    const QStringList folders = Applications::applicationFolders();
    applications_ = fullyResolved(folders.isEmpty() ? QStringLiteral("/Applications") : folders.first());
}

void SafetyGuard::keepIdentity(const FileStatus& status, Kept kind)
{
    const Identity place = identityOf(status);
    if (kind == Kept::always || !kept_.contains(place))
        kept_.insert(place, kind);
}

void SafetyGuard::keep(const QString& path, Kept kind, Holders holders)
{
    const std::optional<QByteArray> native = path.isEmpty() ? std::nullopt : NativePath::encode(path);
    if (!native || !native->startsWith('/'))
        return;
    keptPaths_.insert(FS::standardized(path));
    keptPaths_.insert(FS::canonicalPath(path));
    // The entry itself, a link too: ~/Documents as a link is still refused by that name.
    FileStatus own;
    if (FileStatus::read(AT_FDCWD, native->constData(), false, own))
        keepIdentity(own, kind);
    // And the folder it leads to, wherever that is.
    const UniqueFd fd(::open(native->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    FileStatus real;
    if (!fd || !FileStatus::read(fd.get(), "", false, real))
        return;
    keepIdentity(real, kind);
    if (holders == Holders::above)
        keepFolderAndAbove(fd.get(), kind);
}

void SafetyGuard::keepFolderAndAbove(int folderFd, Kept kind)
{
    FileStatus here;
    if (!FileStatus::read(folderFd, "", false, here))
        return;
    keepIdentity(here, kind);
    // ".." as this namespace leads: from the root of a bind mount, to the
    // mount point's parent. So a kept place reached through a binding makes
    // the folders around that binding holders too, which they are.
    UniqueFd current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (int step = 0; step < maxClimb && current; ++step) {
        UniqueFd up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        FileStatus above;
        if (!up || !FileStatus::read(up.get(), "", false, above) || identityOf(above) == identityOf(here))
            return;
        holders_.insert(identityOf(above));
        current = std::move(up);
        here = above;
    }
}

bool SafetyGuard::stepsToHome(int folderFd, std::optional<int>& steps, int& error) const
{
    steps.reset();
    FileStatus here;
    if (!FileStatus::read(folderFd, "", false, here)) {
        error = errno;
        return false;
    }
    UniqueFd current;
    for (int step = 0; step < maxClimb; ++step) {
        if (identityOf(here) == *home_) {
            steps = step;
            return true;
        }
        UniqueFd up(::openat(current ? current.get() : folderFd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        FileStatus above;
        if (!up || !FileStatus::read(up.get(), "", false, above)) {
            error = errno;
            return false;
        }
        // The root of this namespace: its ".." is itself.
        if (identityOf(above) == identityOf(here))
            return true;
        current = std::move(up);
        here = above;
    }
    error = ELOOP;
    return false;
}

std::optional<Refusal> SafetyGuard::outsideHomeRefusal(const Location& location, bool contentsOnly) const
{
    const QString& canonicalPath = location.canonicalPath;
    // Whole entries strictly inside a temporary root, and on its own mount:
    // what is mounted there (another user's home bound under /tmp, a disk)
    // is no temporary entry.
    for (const TempRoot& root : tempRoots_) {
        if (canonicalPath.startsWith(root.path + '/') && location.folderStatus.mount == root.mount)
            return contentsOnly ? std::optional<Refusal>(refused(Refusal::Reason::kept)) : std::nullopt;
    }
    // An installer directly in the system application folder.
    if (canonicalPath.startsWith(applications_ + '/') && componentCount(canonicalPath) == componentCount(applications_) + 1) {
        if (!contentsOnly && Installers::isMacOSInstaller(canonicalPath))
            return std::nullopt;
        return refused(Refusal::Reason::kept);
    }
    return refused(Refusal::Reason::outsideHome);
}

std::optional<Refusal> SafetyGuard::refusal(const Location& location, Reach reach) const
{
    // Only what stands for exactly its bytes; locations are absolute, since a
    // relative one would depend on the working folder.
    if (!location.faithful || !location.path.startsWith('/'))
        return refused(Refusal::Reason::kept);
    const bool contentsOnly = reach != Reach::whole;

    if (!location.present()) {
        if (!location.gone())
            return cannotTell(statusUnreadableText(location.error()));
        // Nothing is there to remove, so nothing can be lost: judged as its
        // path reads, a kept place is still refused by its name, and
        // anything else is then found gone.
        if (keptPaths_.contains(location.path) || keptPaths_.contains(location.canonicalPath))
            return refused(Refusal::Reason::kept);
        const bool inHome = location.path.startsWith(FS::home() + '/')
                            || location.canonicalPath.startsWith(FS::canonicalHome() + '/');
        return inHome ? std::nullopt : outsideHomeRefusal(location, contentsOnly);
    }
    if (!home_)
        return cannotTell(homeUnreadable_);

    // The Trash's own folders, wherever they lie and whatever path leads
    // there: taken away, emptied or moved into themselves, they would take
    // trashed entries or their records with them ("info" emptied leaves every
    // entry without its record). Only the Trash item empties the home Trash's
    // items folder, and nothing else.
    const bool trashFolder = Trash::isTrashFolder(location.folder.get(), location.name);
    if (reach == Reach::trashItems
            ? !(trashFolder && Trash::isHomeItemsFolder(location.folder.get(), location.name))
            : trashFolder)
        return refused(Refusal::Reason::trashFolder);

    // A kept place, or a folder holding one, whatever way leads there.
    const Identity self = identityOf(location.entry);
    if (holders_.contains(self))
        return refused(Refusal::Reason::kept);
    if (const auto kept = kept_.constFind(self); kept != kept_.constEnd() && (*kept == Kept::always || !contentsOnly))
        return refused(Refusal::Reason::kept);

    // Inside the home folder only, found by what the folders on the way up are.
    std::optional<int> steps;
    int error = 0;
    if (!stepsToHome(location.folder.get(), steps, error))
        return cannotTell(statusUnreadableText(error));
    if (!steps)
        return outsideHomeRefusal(location, contentsOnly);

    if (contentsOnly) {
        // Emptying a link would empty whatever it points to, and emptying a
        // mount point would empty another volume or another place.
        if (S_ISLNK(location.entry.st.st_mode) || location.entry.mountedIn(location.folderStatus))
            return refused(Refusal::Reason::kept);
        return std::nullopt;
    }
    // A folder directly in the home folder goes whole only when it is a
    // package or one of the few folders that hold nothing but caches.
    if (*steps == 0 && isLocatedDirectory(location)) {
        if (Packages::isPackage(location.canonicalPath)
            || removableTable().contains(FS::lastComponent(location.canonicalPath)))
            return std::nullopt;
        return refused(Refusal::Reason::kept);
    }
    return std::nullopt;
}

std::optional<Refusal> SafetyGuard::removalRefusal(const Location& location, Reach reach, const MountTable& mounts) const
{
    if (std::optional<Refusal> refusal = this->refusal(location, reach))
        return refusal;
    if (!location.present())
        return std::nullopt;
    const MountTable::Inside inside = mounts.mountInside(location.folder.get(), location.name);
    if (!inside.known) {
        if (!mounts.readable())
            return cannotTell(L10n::text(QString::fromUtf8("la tabella dei volumi montati non è leggibile (/proc/self/mountinfo)"),
                                         QStringLiteral("the table of mounted volumes cannot be read (/proc/self/mountinfo)")));
        if (!mounts.typeOf(location.folderStatus.mount))
            return cannotTell(L10n::text(QStringLiteral("la tabella dei volumi montati non elenca quello che lo contiene "
                                                        "(/proc/self/mountinfo)"),
                                         QStringLiteral("the table of mounted volumes does not list the one that holds it "
                                                        "(/proc/self/mountinfo)")));
        return cannotTell(L10n::text(QString::fromUtf8("il suo posto fra i volumi montati non è leggibile (/proc/self/fd)"),
                                     QStringLiteral("its place among the mounted volumes cannot be read (/proc/self/fd)")));
    }
    if (inside.at)
        return refused(Refusal::Reason::mounted, *inside.at);
    if (location.entry.mountedIn(location.folderStatus)) {
        if (location.entry.mountRoot)
            return refused(Refusal::Reason::mounted);
        struct statfs fs;
        const bool onBtrfs = ::fstatfs(location.folder.get(), &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
        return refused(onBtrfs && S_ISDIR(location.entry.st.st_mode) ? Refusal::Reason::subvolume
                                                                     : Refusal::Reason::otherFileSystem);
    }
    return subvolumeInside(location);
}

QStringList SafetyGuard::protectedPaths()
{
    return protectedTable();
}

QStringList SafetyGuard::removableHomeFolders()
{
    return removableTable();
}
