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

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <linux/openat2.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <vector>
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


using PlaceIdentity = std::pair<quint64, quint64>;

// How long one kept place may take to be read before it is passed over: far
// beyond any file system that answers at all.
constexpr std::chrono::seconds placePatience{5};

// What is read of one kept place: the entry its path names (a link too), the
// folder it leads to, and the folders above that one, nearest first.
struct PlaceReading {
    std::optional<PlaceIdentity> entry;
    std::optional<PlaceIdentity> folder;
    std::vector<PlaceIdentity> above;
    bool answered = true; // false: part of it is not in the kernel's caches
};

// A place to read: its path, and whether the folders above it are kept too.
struct PlaceToRead {
    QByteArray path;
    bool withAbove = true;
};

// Opens the path (O_PATH), a link at its end followed or not. With
// `cachedOnly`, only from what the kernel already holds: where the answer
// would have to be asked of a file system, it fails with EAGAIN at once.
int openPlacePath(const QByteArray& path, bool followLink, bool cachedOnly)
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    how.resolve = cachedOnly ? RESOLVE_CACHED : 0;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EINVAL && errno != E2BIG && errno != EPERM))
        return int(fd);
    // A kernel without it: what it holds cannot be asked for alone.
    if (cachedOnly) {
        errno = EAGAIN;
        return -1;
    }
    return ::open(path.constData(), O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

PlaceReading readPlace(const PlaceToRead& place, bool cachedOnly)
{
    PlaceReading reading;
    const auto opened = [&](bool followLink) {
        UniqueFd fd(openPlacePath(place.path, followLink, cachedOnly));
        if (!fd && errno == EAGAIN)
            reading.answered = false;
        return fd;
    };
    FileStatus status;
    if (const UniqueFd own = opened(false); own && FileStatus::read(own.get(), "", false, status))
        reading.entry = identityOf(status);
    const UniqueFd real = opened(true);
    if (!real || !FileStatus::read(real.get(), "", false, status))
        return reading;
    reading.folder = identityOf(status);
    if (!place.withAbove || !S_ISDIR(status.st.st_mode))
        return reading;
    // ".." as this namespace leads, asking no file system: from the root of a
    // bind mount, to the mount point's parent. So a kept place reached
    // through a binding makes the folders around that binding holders too,
    // which they are.
    UniqueFd current(::fcntl(real.get(), F_DUPFD_CLOEXEC, 0));
    for (int step = 0; step < maxClimb && current; ++step) {
        UniqueFd up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        FileStatus above;
        if (!up || !FileStatus::read(up.get(), "", false, above) || identityOf(above) == identityOf(status))
            break;
        reading.above.push_back(identityOf(above));
        current = std::move(up);
        status = above;
    }
    return reading;
}

// What a thread reading places hands back, one place after the other.
struct PlaceReader {
    std::mutex lock;
    std::condition_variable progressed;
    std::vector<PlaceReading> done;
};

// Reads the places: from what the kernel already holds at once, the rest on
// a thread of its own, each place within its patience. A place behind a file
// system that never answers (a network or FUSE mount whose server is gone)
// holds that thread, left to the end of the process, and is passed over: no
// entry elsewhere can be what lies beyond such a mount, and an entry that
// holds it holds the mount, which no removal takes.
std::vector<PlaceReading> readPlaces(const std::vector<PlaceToRead>& places)
{
    std::vector<PlaceReading> readings;
    std::vector<std::size_t> unanswered;
    for (std::size_t i = 0; i < places.size(); ++i) {
        readings.push_back(readPlace(places[i], true));
        if (!readings.back().answered)
            unanswered.push_back(i);
    }
    std::size_t next = 0;
    while (next < unanswered.size()) {
        std::vector<PlaceToRead> todo;
        for (std::size_t k = next; k < unanswered.size(); ++k) {
            const PlaceToRead& place = places[unanswered[k]];
            todo.push_back({QByteArray(place.path.constData(), place.path.size()), place.withAbove});
        }
        const auto reader = std::make_shared<PlaceReader>();
        try {
            std::thread([reader, todo] {
                for (const PlaceToRead& place : todo) {
                    PlaceReading reading = readPlace(place, false);
                    const std::lock_guard<std::mutex> hold(reader->lock);
                    reader->done.push_back(std::move(reading));
                    reader->progressed.notify_all();
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: read here, as every other lookup is.
            for (std::size_t k = 0; k < todo.size(); ++k)
                readings[unanswered[next + k]] = readPlace(todo[k], false);
            break;
        }
        std::unique_lock<std::mutex> hold(reader->lock);
        std::size_t seen = 0;
        while (seen < todo.size()
               && reader->progressed.wait_for(hold, placePatience, [&] { return reader->done.size() > seen; }))
            seen = reader->done.size();
        for (std::size_t k = 0; k < seen; ++k)
            readings[unanswered[next + k]] = reader->done[k];
        // The one that did not answer is passed over.
        next += seen < todo.size() ? seen + 1 : seen;
    }
    return readings;
}

}

SafetyGuard::SafetyGuard(const QStringList& projectRoots, const UserFolders& userFolders)
{
    struct Wanted {
        QString path;
        Kept kind;
        bool withAbove;
    };
    std::vector<Wanted> wanted = {{FS::home(), Kept::always, true}};
    for (const QString& relative : protectedTable() + linuxDataFolders())
        wanted.push_back({FS::homeURL(relative), Kept::wholeOnly, true});
    for (const QString& base : {UserFolders::dataHome(), UserFolders::configHome(), UserFolders::stateHome()})
        wanted.push_back({base, Kept::wholeOnly, true});
    for (const UserFolders::Kind kind : UserFolders::allKinds)
        wanted.push_back({userFolders.path(kind), Kept::wholeOnly, true});
    // Its own folders are judged by the Trash; what holds them is kept here.
    wanted.push_back({Trash::folder(), Kept::wholeOnly, true});
    // A project folder is never removed or emptied itself; what lies inside,
    // or around it, is the rules' to judge.
    for (const QString& root : projectRoots)
        wanted.push_back({root, Kept::always, false});

    // Each path read once (~/Music is a protected folder and the desktop's music folder).
    std::vector<PlaceToRead> places;
    std::vector<std::size_t> placeOf; // of each wanted one, in `places`
    QHash<QByteArray, std::size_t> read;
    for (const Wanted& place : wanted) {
        const std::optional<QByteArray> native = place.path.isEmpty() ? std::nullopt : NativePath::encode(place.path);
        const QByteArray path = native && native->startsWith('/') ? *native : QByteArray();
        const auto known = read.constFind(path);
        if (known == read.constEnd()) {
            read.insert(path, places.size());
            placeOf.push_back(places.size());
            places.push_back({path, place.withAbove});
        } else {
            placeOf.push_back(*known);
            places[*known].withAbove = places[*known].withAbove || place.withAbove;
        }
        // By name too, for what is not there: a missing ~/.ssh is still refused as ~/.ssh.
        const QString standard = FS::standardized(place.path);
        keptPaths_.insert(standard);
        if (standard.startsWith(FS::home() + '/'))
            keptPaths_.insert(FS::canonicalHome() + standard.mid(FS::home().size()));
    }
    const std::vector<PlaceReading> readings = readPlaces(places);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const PlaceReading& reading = readings[placeOf[i]];
        for (const std::optional<PlaceIdentity>& place : {reading.entry, reading.folder}) {
            if (place && (wanted[i].kind == Kept::always || !kept_.contains(*place)))
                kept_.insert(*place, wanted[i].kind);
        }
        for (const PlaceIdentity& above : reading.above)
            holders_.insert(above);
    }
    // The home folder is the one place that must be known: every judgement climbs to it.
    if (readings[placeOf.front()].folder)
        home_ = readings[placeOf.front()].folder;
    else
        homeUnreadable_ = L10n::text(QStringLiteral("la cartella home non è leggibile o non risponde"),
                                     QStringLiteral("the home folder cannot be read or does not answer"));

    for (const QString& root : FS::tempRoots()) {
        const std::optional<QByteArray> native = NativePath::encode(root);
        FileStatus status;
        if (!root.isEmpty() && native && FileStatus::read(AT_FDCWD, native->constData(), true, status))
            tempRoots_.append({fullyResolved(root), status.mount});
    }
    const QStringList folders = Applications::applicationFolders();
    applications_ = fullyResolved(folders.isEmpty() ? QStringLiteral("/Applications") : folders.first());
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

std::optional<Refusal> SafetyGuard::removalRefusal(const Location& location, Reach reach, const MountTable& mounts,
                                                   bool lookThrough) const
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
    return lookThrough ? subvolumeInside(location) : std::nullopt;
}

QStringList SafetyGuard::protectedPaths()
{
    return protectedTable();
}

QStringList SafetyGuard::removableHomeFolders()
{
    return removableTable();
}
