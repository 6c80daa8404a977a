#include "Trash.h"

#include "model/MountTable.h"
#include "model/NativePath.h"
#include "model/OtherFileSystemText.h"
#include "UserFolders.h"
#include "Volume.h"
#include "walk/FileStatus.h"
#include "walk/MountSafe.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/SmallFile.h"
#include "walk/DirStream.h"
#include "walk/SysError.h"
#include "walk/UniqueFd.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough for any real number of same-named entries; nothing here may spin.
constexpr int maxNameAttempts = 1000;
// A record is named after its entry in "files".
constexpr char recordSuffix[] = ".trashinfo";
// Enough for any number of emptying runs at once; nothing here may spin.
constexpr int maxAsideAttempts = 100;
// The longest extension a shortened name keeps: enough for any real one.
constexpr qsizetype maxKeptExtension = 16;
// File managers keep one line per trashed folder here: far above a real one.
constexpr qint64 directorySizesBound = 16 * 1024 * 1024;
constexpr char directorySizes[] = "directorysizes";

QString reasonText(int error)
{
    return QString::fromStdString(systemErrorText(error));
}

QString withReason(const QString& text, int error)
{
    return text + QStringLiteral(": ") + reasonText(error);
}

QString cannotCreateText(int error)
{
    return withReason(L10n::text(QStringLiteral("impossibile creare la cartella del Cestino"),
                                 QStringLiteral("cannot create the Trash folder")),
                      error);
}

// "cannot move to the Trash: " and why.
QString cannotMoveBecause(const QString& why)
{
    return L10n::text(QStringLiteral("impossibile spostare nel Cestino"), QStringLiteral("cannot move to the Trash"))
           + QStringLiteral(": ") + why;
}

QString cannotMoveText(int error)
{
    return cannotMoveBecause(reasonText(error));
}

QString unexpectedPlaceText()
{
    return L10n::text(QStringLiteral("l'elemento è finito in un posto inatteso"),
                      QStringLiteral("the item was moved to an unexpected place"));
}

QString mountedInsideText()
{
    return L10n::text(QStringLiteral("un altro volume è montato al suo interno"),
                      QStringLiteral("another volume is mounted inside it"));
}

// Why an entry on another file system than its folder does not go, in words.
QString cannotMoveOtherFileSystemText(int folderFd, const FileStatus& entry)
{
    struct statfs fs;
    const QString why = entry.mountRoot ? OtherFileSystemText::mountedHere()
        : S_ISDIR(entry.st.st_mode) && ::fstatfs(folderFd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC
            ? OtherFileSystemText::isSubvolume()
            : OtherFileSystemText::elsewhere();
    return cannotMoveBecause(why);
}

QString nameTooLongText()
{
    return L10n::text(QStringLiteral("il nome è troppo lungo per il Cestino"),
                      QStringLiteral("the name is too long for the Trash"));
}

// Folders made while a Trash was being opened. Unless kept, they are taken
// away again (each only while it is empty), newest first: a Trash that could
// not be used leaves no folder of its own behind.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() { undo(); }

    void add(int parentFd, const char* name)
    {
        made_.push_back({UniqueFd(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0)), QByteArray(name)});
    }
    void keep() { made_.clear(); }
    void undo()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->parent)
                ::unlinkat(it->parent.get(), it->name.constData(), AT_REMOVEDIR);
        }
        made_.clear();
    }

private:
    struct Made {
        UniqueFd parent;
        QByteArray name;
    };
    std::vector<Made> made_;
};

// Whether the group `gid` is this user's own: the user's primary group,
// named after the user, with no other member, and no other user's primary
// group. Systems that give each user such a group leave its write bit on by
// default (umask 002), so other Trash programs make their folders 0775 there;
// nobody else can write through it. Every user and group the name service
// enumerates counts (getpwent, getgrent: local files and NSS sources alike),
// as the kernel grants a group's rights to whoever the name service puts in it.
bool isThisUsersOwnGroup(gid_t gid)
{
    const uid_t me = ::geteuid();
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(hint > 0 ? hint : 16384));
    passwd user {};
    passwd* foundUser = nullptr;
    if (::getpwuid_r(me, &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser || user.pw_gid != gid)
        return false;
    const std::string name = user.pw_name;
    // Enumerating walks process-wide state: one at a time.
    static std::mutex enumeration;
    const std::lock_guard<std::mutex> hold(enumeration);
    bool primaryOfOther = false;
    ::setpwent();
    while (const passwd* other = ::getpwent())
        primaryOfOther = primaryOfOther || (other->pw_uid != me && other->pw_gid == gid);
    ::endpwent();
    if (primaryOfOther)
        return false;
    const auto onlyThisUser = [&name](const group& entry) {
        if (name != entry.gr_name)
            return false;
        for (char** member = entry.gr_mem; member && *member; ++member) {
            if (name != *member)
                return false;
        }
        return true;
    };
    const long groupHint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    buffer.assign(std::size_t(groupHint > 0 ? groupHint : 16384), '\0');
    group entry {};
    group* foundGroup = nullptr;
    // A group of many members needs more room; its size is bounded all the same.
    int error = 0;
    while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &foundGroup)) == ERANGE
           && buffer.size() < (std::size_t(1) << 24))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !foundGroup || !onlyThisUser(entry))
        return false;
    // Every source that lists the group (local files and NSS alike) must list it so.
    bool othersListed = false;
    ::setgrent();
    while (const group* listed = ::getgrent())
        othersListed = othersListed || (listed->gr_gid == gid && !onlyThisUser(*listed));
    ::endgrent();
    return !othersListed;
}

// Whether the folder open at `fd` carries an access list beyond its mode.
// Its group bits are then the list's mask: what its named users and groups
// may do, not only its group (a default list on a shared volume gives one to
// every folder made there). What cannot be told counts as a list.
bool hasAccessList(int fd)
{
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0)
        return true;
    return errno != ENODATA && errno != EOPNOTSUPP;
}

// A folder of a shared volume's Trash must be this user's alone: anybody
// could have made it first. Owned by this user (where the file system keeps
// no owners, every entry shows the mount's owner, so the same test holds) and
// closed to writes by anyone else: a group may write only when it is the
// user's own group and no access list lets others in. The read bits other
// programs leave (trash programs make these folders 0755) take nothing from
// the user.
bool isThisUsersAlone(int fd, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH))
        return false;
    return !(st.st_mode & S_IWGRP) || (!hasAccessList(fd) && isThisUsersOwnGroup(st.st_gid));
}

// The folder `name` inside `parentFd`, made (mode 700) when missing, never
// through a link. With `ownerOnly`, it must be this user's alone. What was
// made is noted in `made`.
UniqueFd openOrMakeFolder(int parentFd, const char* name, bool ownerOnly, MadeFolders& made, int& error)
{
    UniqueFd fd(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        if (::mkdirat(parentFd, name, S_IRWXU) == 0)
            made.add(parentFd, name);
        else if (errno != EEXIST) {
            error = errno;
            return {};
        }
        fd.reset(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd) {
        error = errno;
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (ownerOnly && !isThisUsersAlone(fd.get(), st)) {
        error = EACCES;
        return {};
    }
    return fd;
}

struct Bin {
    UniqueFd folder;
    UniqueFd files;
    UniqueFd info;

    // Whether the entry with this status is one of the Trash's own folders.
    [[nodiscard]] bool holds(const struct stat& entry) const
    {
        for (const UniqueFd* fd : {&folder, &files, &info}) {
            struct stat st;
            if (::fstat(fd->get(), &st) == 0 && st.st_dev == entry.st_dev && st.st_ino == entry.st_ino)
                return true;
        }
        return false;
    }
};

bool openBin(UniqueFd trashFd, bool ownerOnly, Bin& bin, MadeFolders& made, int& error)
{
    bin.files = openOrMakeFolder(trashFd.get(), "files", ownerOnly, made, error);
    if (!bin.files)
        return false;
    bin.info = openOrMakeFolder(trashFd.get(), "info", ownerOnly, made, error);
    bin.folder = std::move(trashFd);
    return bin.info.valid();
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The home Trash, made when missing. The data folder above it may be reached
// through links (it may live elsewhere), and so may the Trash itself, as the
// desktop's Trash programs use it: it is opened through its path once and
// used through that descriptor. Its parts may not be links.
bool openHomeBin(Bin& bin, int& error)
{
    const std::optional<QByteArray> trash = NativePath::encode(Trash::folder());
    // Never a relative place, which would be taken from the working folder.
    if (!trash || !trash->startsWith('/')) {
        error = trash ? EINVAL : EILSEQ;
        return false;
    }
    const QByteArray dataHome = parentOf(*trash);
    for (qsizetype slash = dataHome.indexOf('/', 1); ; slash = dataHome.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? dataHome : dataHome.left(slash);
        if (::mkdir(prefix.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        if (slash < 0)
            break;
    }
    UniqueFd dataFd(::open(dataHome.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dataFd) {
        error = errno;
        return false;
    }
    MadeFolders made;
    UniqueFd trashFd(::openat(dataFd.get(), "Trash", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!trashFd && errno == ENOENT) {
        if (::mkdirat(dataFd.get(), "Trash", S_IRWXU) == 0)
            made.add(dataFd.get(), "Trash");
        else if (errno != EEXIST) {
            error = errno;
            return false;
        }
        trashFd.reset(::openat(dataFd.get(), "Trash", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!trashFd) {
        error = errno;
        return false;
    }
    if (!openBin(std::move(trashFd), false, bin, made, error))
        return false;
    made.keep();
    return true;
}

QByteArray userFolderName()
{
    return QByteArray::number(::getuid());
}

// "$top/.Trash/$uid", where an administrator made "$top/.Trash" for every
// user: a real folder, not a link, with the sticky bit, so that nobody can
// take another user's folder away. The user's folder is made when missing,
// and used only when it is this user's alone; otherwise the volume's other
// Trash is used.
bool openSharedBin(int topFd, Bin& bin)
{
    const UniqueFd shared(::openat(topFd, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!shared || ::fstat(shared.get(), &st) != 0 || (st.st_mode & S_ISVTX) == 0)
        return false;
    int error = 0;
    MadeFolders made;
    UniqueFd own = openOrMakeFolder(shared.get(), userFolderName().constData(), true, made, error);
    if (!own || !openBin(std::move(own), true, bin, made, error))
        return false;
    made.keep();
    return true;
}

// The Trash of a volume other than the home Trash's, made when missing.
bool openVolumeBin(int topFd, Bin& bin, int& error)
{
    if (openSharedBin(topFd, bin))
        return true;
    bin = Bin();
    const QByteArray trashName = ".Trash-" + userFolderName();
    MadeFolders made;
    UniqueFd trashFd = openOrMakeFolder(topFd, trashName.constData(), true, made, error);
    if (!trashFd || !openBin(std::move(trashFd), true, bin, made, error))
        return false;
    made.keep();
    return true;
}

// `path` relative to the volume's top, when one of its leading folders is
// that very top and the rest holds no "." or ".."; else the path as it is.
QByteArray pathForRecord(const QByteArray& path, const Volume::Top& top)
{
    for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash == 0 ? QByteArray("/") : path.left(slash);
        struct stat st;
        if (::lstat(prefix.constData(), &st) != 0 || st.st_dev != top.device || st.st_ino != top.inode)
            continue;
        const QByteArray relative = path.mid(slash + 1);
        const QByteArray padded = '/' + relative + '/';
        if (relative.isEmpty() || padded.contains("/./") || padded.contains("/../") || padded.contains("//"))
            return path;
        return relative;
    }
    return path;
}

// The volume the home Trash lies on, judged by the nearest folder of its path
// that exists.
bool findHomeTrashTop(Volume::Top& top)
{
    const std::optional<QByteArray> trash = NativePath::encode(Trash::folder());
    if (!trash || !trash->startsWith('/'))
        return false;
    QByteArray path = *trash;
    for (;;) {
        const UniqueFd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd) {
            int error = 0;
            return Volume::findTop(fd.get(), top, error);
        }
        if (path == "/")
            return false;
        path = parentOf(path);
    }
}

// "name", then "name.2", "name.3"… before the extension.
QByteArray numberedName(const QByteArray& name, int attempt)
{
    if (attempt == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray number = '.' + QByteArray::number(attempt);
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

// The longest name an entry in "files" may have so that its record's name
// fits in "info" too.
qsizetype roomForName(int filesFd, int infoFd)
{
    const auto nameMax = [](int fd) {
        const long max = ::fpathconf(fd, _PC_NAME_MAX);
        return max > 0 ? qsizetype(max) : qsizetype(NAME_MAX);
    };
    return std::min(nameMax(filesFd), nameMax(infoFd) - qsizetype(sizeof recordSuffix - 1));
}

// The entry's name in "files" at the given attempt. A name that leaves no
// room for its record's is cut short, never inside a UTF-8 character, its
// extension kept; the record keeps the full original path.
QByteArray nameInTrash(const QByteArray& name, int attempt, qsizetype room)
{
    const QByteArray numbered = numberedName(name, attempt);
    if (numbered.size() <= room)
        return numbered;
    const qsizetype dot = name.lastIndexOf('.');
    QByteArray extension = dot > 0 && name.size() - dot <= maxKeptExtension ? name.mid(dot) : QByteArray();
    const QByteArray number = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    if (room - number.size() - extension.size() < 1)
        extension.clear();
    const QByteArray stem = name.chopped(extension.size());
    // The stem is longer than the cut, so the byte at the cut exists; a
    // continuation byte there would split a character.
    qsizetype cut = std::max<qsizetype>(room - number.size() - extension.size(), 1);
    for (int back = 0; back < 3 && cut > 1 && (uchar(stem.at(cut)) & 0xC0) == 0x80; ++back)
        --cut;
    return stem.left(cut) + number + extension;
}

QByteArray recordFor(const QByteArray& path)
{
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + date.toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Renames without replacing: an entry already in "files" under that name
// (one without a record) is never overwritten.
int renameNoReplace(int fromFd, const char* from, int toFd, const char* to)
{
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without the no-replace form: look first, then rename.
    struct stat st;
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
}

// Every entry of the open folder as it is now; false when the listing fails,
// also part-way. An entry gone before it could be looked at is not there; a
// mount point is looked at as the kernel holds it, never waited on.
bool seenEntries(int folderFd, QList<TrashContents::Entry>& entries)
{
    DirStream stream = DirStream::fromFolder(folderFd);
    if (!stream)
        return false;
    while (const dirent* entry = stream.next()) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st;
        bool mountRoot = false;
        if (MountSafe::look(folderFd, name, st, mountRoot))
            entries.append(TrashContents::Entry::of(QByteArray(name), st));
    }
    return !stream.failed();
}

// Drops the lines of "directorysizes" ("size mtime name", the name
// percent-encoded) that name the removed entries, so file managers stop
// counting them; every other line stays as it was. Written whole to a new
// file first, then put in place, as the file managers themselves do.
void dropDirectorySizes(int trashFd, const QList<QByteArray>& removed)
{
    if (removed.isEmpty())
        return;
    const std::optional<QByteArray> text =
        SmallFile::readAt(trashFd, directorySizes, directorySizesBound, SmallFile::Links::refuse);
    if (!text)
        return;
    const QSet<QByteArray> gone(removed.cbegin(), removed.cend());
    QList<QByteArray> lines = text->split('\n');
    const qsizetype before = lines.size();
    lines.removeIf([&gone](const QByteArray& line) {
        const QList<QByteArray> fields = line.split(' ');
        return fields.size() == 3 && gone.contains(QByteArray::fromPercentEncoding(fields.at(2)));
    });
    if (lines.size() == before)
        return;
    const QByteArray kept = lines.join('\n');
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        const QByteArray temporary = QByteArray(directorySizes) + ".pulvo-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(attempt);
        UniqueFd fd(::openat(trashFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return;
        const bool written = writeAll(fd.get(), kept) && ::fsync(fd.get()) == 0;
        fd.reset();
        if (!written || ::renameat(trashFd, temporary.constData(), trashFd, directorySizes) != 0)
            ::unlinkat(trashFd, temporary.constData(), 0);
        return;
    }
}

}

namespace Trash {

QString folder()
{
    return FS::appending(UserFolders::dataHome(), QStringLiteral("Trash"));
}

QString itemsFolder()
{
    return FS::appending(folder(), QStringLiteral("files"));
}

std::optional<QString> realItemsFolder()
{
    const std::optional<QByteArray> trash = NativePath::encode(folder());
    char resolved[PATH_MAX];
    struct stat st;
    if (!trash || !trash->startsWith('/') || !::realpath(trash->constData(), resolved) || ::stat(resolved, &st) != 0
        || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const QByteArray top(resolved);
    const QByteArray items = (top == "/" ? QByteArray() : top) + "/files";
    if (::lstat(items.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return std::nullopt;
    return NativePath::decode(items);
}

std::optional<QString> moveEntry(int folderFd, const QByteArray& name, const QByteArray& originalPath)
{
    if (!NativePath::isPlainName(name))
        return cannotMoveText(EINVAL);
    FileStatus folderStatus;
    FileStatus entryStatus;
    if (!FileStatus::read(folderFd, "", false, folderStatus)
        || !FileStatus::read(folderFd, name.constData(), false, entryStatus))
        return cannotMoveText(errno);
    // What is mounted here belongs to another volume (or place) and stays.
    if (entryStatus.mountedIn(folderStatus))
        return cannotMoveOtherFileSystemText(folderFd, entryStatus);
    const struct stat& entry = entryStatus.st;

    // The Trash of the volume holding the entry: its folder's, never a link target's.
    int error = 0;
    Volume::Top holding;
    if (!Volume::findTop(folderFd, holding, error))
        return cannotMoveText(error);
    Volume::Top homeTop;
    Bin bin;
    const bool home = findHomeTrashTop(homeTop) && homeTop.sameAs(holding);
    if (home ? !openHomeBin(bin, error) : !openVolumeBin(holding.folder.get(), bin, error))
        return cannotCreateText(error);
    // The Trash's own folders never go into it: every record would then lie
    // inside "files", and the new one inside the folder it describes.
    if (bin.holds(entry))
        return cannotMoveText(EINVAL);

    // Records of a volume's own Trash name their entry relative to the
    // volume's top, so that the volume may be mounted elsewhere.
    const QByteArray record = recordFor(home ? originalPath : pathForRecord(originalPath, holding));
    const qsizetype room = roomForName(bin.files.get(), bin.info.get());
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        const QByteArray candidate = nameInTrash(name, attempt, room);
        const QByteArray infoName = candidate + recordSuffix;
        UniqueFd info(::openat(bin.info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
        if (!info) {
            if (errno == EEXIST)
                continue;
            if (errno == ENAMETOOLONG)
                return nameTooLongText();
            return cannotMoveText(errno);
        }
        const bool written = writeAll(info.get(), record);
        const int writeError = errno;
        info.reset();
        if (!written) {
            ::unlinkat(bin.info.get(), infoName.constData(), 0);
            return cannotMoveText(writeError ? writeError : EIO);
        }
        const int moveError = renameNoReplace(folderFd, name.constData(), bin.files.get(), candidate.constData());
        if (moveError != 0) {
            ::unlinkat(bin.info.get(), infoName.constData(), 0);
            if (moveError == EEXIST)
                continue;
            if (moveError == ENAMETOOLONG)
                return nameTooLongText();
            return cannotMoveText(moveError);
        }
        struct stat landed;
        if (::fstatat(bin.files.get(), candidate.constData(), &landed, AT_SYMLINK_NOFOLLOW) != 0
            || landed.st_dev != entry.st_dev || landed.st_ino != entry.st_ino)
            return unexpectedPlaceText();
        // A mount that appeared inside the entry since it was judged went with
        // it: it goes back where it was, as does the entry, and nothing moved.
        const MountTable::Inside inside = S_ISDIR(entry.st_mode) ? MountTable::read().mountInside(bin.files.get(), candidate)
                                                                 : MountTable::Inside{true, std::nullopt};
        if (!inside.known || inside.at) {
            if (renameNoReplace(bin.files.get(), candidate.constData(), folderFd, name.constData()) == 0)
                ::unlinkat(bin.info.get(), infoName.constData(), 0);
            return mountedInsideText();
        }
        return std::nullopt;
    }
    return cannotMoveText(EEXIST);
}

std::optional<TrashContents> look()
{
    const std::optional<QByteArray> trash = NativePath::encode(folder());
    if (!trash)
        return std::nullopt;
    const UniqueFd trashFd(::open(trash->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd files(trashFd ? ::openat(trashFd.get(), "files", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    if (!files)
        return errno == ENOENT ? std::optional<TrashContents>(TrashContents()) : std::nullopt;
    TrashContents found;
    QSet<QByteArray> names;
    if (!seenEntries(files.get(), found.entries))
        return std::nullopt;
    for (const TrashContents::Entry& entry : std::as_const(found.entries))
        names.insert(entry.name);

    // Records without an entry, as other programs leave them; an "info"
    // folder that cannot be listed has none to offer.
    const UniqueFd info(::openat(trashFd.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    QList<TrashContents::Entry> records;
    if (info && seenEntries(info.get(), records)) {
        for (TrashContents::Entry& record : records) {
            if (record.name.size() > qsizetype(sizeof recordSuffix - 1) && record.name.endsWith(recordSuffix)
                && !names.contains(record.name.chopped(sizeof recordSuffix - 1)))
                found.orphanRecords.append(std::move(record));
        }
    }
    return found;
}

std::optional<QString> removeSeen(int itemsFd, const TrashContents::Entry& seen, const DeleteEntry& remove,
                                  bool& removed)
{
    removed = false;
    struct stat st;
    bool mountRoot = false;
    if (!NativePath::isPlainName(seen.name) || !MountSafe::look(itemsFd, seen.name.constData(), st, mountRoot))
        return std::nullopt;
    // Changed or replaced since it was seen: trashed again, written to, or new.
    if (!seen.isStill(st))
        return std::nullopt;
    QByteArray aside;
    for (int attempt = 1;; ++attempt) {
        if (attempt > maxAsideAttempts)
            return reasonText(EEXIST);
        aside = ".pulvo-emptying-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        const int error = renameNoReplace(itemsFd, seen.name.constData(), itemsFd, aside.constData());
        if (error == 0)
            break;
        if (error == ENOENT)
            return std::nullopt;
        if (error != EEXIST)
            return reasonText(error);
    }
    // The rename changed its status time; which file it is, it cannot change.
    struct stat moved;
    if (!MountSafe::look(itemsFd, aside.constData(), moved, mountRoot) || moved.st_dev != st.st_dev
        || moved.st_ino != st.st_ino) {
        renameNoReplace(itemsFd, aside.constData(), itemsFd, seen.name.constData());
        return std::nullopt;
    }
    if (std::optional<QString> failure = remove(itemsFd, aside)) {
        // What could not go keeps its own name, and so its record.
        renameNoReplace(itemsFd, aside.constData(), itemsFd, seen.name.constData());
        return failure;
    }
    removed = true;
    return std::nullopt;
}

void forget(int trashFolderFd, const QList<QByteArray>& removed, const QList<TrashContents::Entry>& orphanRecords)
{
    struct stat given;
    struct stat home;
    const std::optional<QByteArray> homePath = NativePath::encode(folder());
    if (!homePath || ::fstat(trashFolderFd, &given) != 0 || ::stat(homePath->constData(), &home) != 0
        || given.st_dev != home.st_dev || given.st_ino != home.st_ino)
        return;
    QList<QByteArray> gone = removed;
    // Plain unlinks: a record is a file, and a link in its place goes, not its target.
    const UniqueFd info(::openat(trashFolderFd, "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (info) {
        for (const QByteArray& name : removed) {
            if (NativePath::isPlainName(name))
                ::unlinkat(info.get(), (name + recordSuffix).constData(), 0);
        }
        const UniqueFd files(::openat(trashFolderFd, "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (const TrashContents::Entry& record : orphanRecords) {
            const QByteArray entryName =
                record.name.chopped(std::min(record.name.size(), qsizetype(sizeof recordSuffix - 1)));
            struct stat st;
            if (!files || !record.name.endsWith(recordSuffix) || !NativePath::isPlainName(record.name)
                || !NativePath::isPlainName(entryName)
                || ::fstatat(info.get(), record.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !record.isStill(st))
                continue;
            // A record whose entry came back since is a record again.
            if (::fstatat(files.get(), entryName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
                continue;
            if (::unlinkat(info.get(), record.name.constData(), 0) == 0)
                gone.append(entryName);
        }
    }
    dropDirectorySizes(trashFolderFd, gone);
}

bool isTrashFolder(int folderFd, const QByteArray& name)
{
    struct stat entry;
    bool mountRoot = false;
    if (!NativePath::isPlainName(name) || !MountSafe::look(folderFd, name.constData(), entry, mountRoot)
        || !S_ISDIR(entry.st_mode))
        return false;
    const auto is = [&entry](int fd, const char* relative) {
        struct stat st;
        const int flags = AT_SYMLINK_NOFOLLOW | (*relative ? 0 : AT_EMPTY_PATH);
        return fd >= 0 && ::fstatat(fd, relative, &st, flags) == 0 && st.st_dev == entry.st_dev
            && st.st_ino == entry.st_ino;
    };
    const auto isBinFolder = [&is](int trashFd) {
        return is(trashFd, "") || is(trashFd, "files") || is(trashFd, "info");
    };
    const auto openedAt = [](int parentFd, const char* relative) {
        const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        return UniqueFd(parentFd >= 0 ? ::openat(parentFd, relative, flags) : -1);
    };

    if (const std::optional<QByteArray> home = NativePath::encode(folder())) {
        const UniqueFd homeTrash(::open(home->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (homeTrash && isBinFolder(homeTrash.get()))
            return true;
    }
    // A volume's Trash folders bear one of these names; finding the volume's
    // top is left to the entries that do. (One shown under another name by a
    // bind mount is a mount point, which no removal takes or empties.)
    const QByteArray uid = userFolderName();
    if (name != ".Trash" && name != ".Trash-" + uid && name != uid && name != "files" && name != "info")
        return false;
    Volume::Top top;
    int error = 0;
    if (!Volume::findTop(folderFd, top, error))
        return false;
    const UniqueFd shared = openedAt(top.folder.get(), ".Trash");
    const UniqueFd sharedOwn = openedAt(shared.get(), userFolderName().constData());
    const UniqueFd own = openedAt(top.folder.get(), (".Trash-" + userFolderName()).constData());
    return is(top.folder.get(), ".Trash") || isBinFolder(sharedOwn.get()) || isBinFolder(own.get());
}

bool isHomeItemsFolder(int folderFd, const QByteArray& name)
{
    struct stat entry;
    struct stat items;
    bool mountRoot = false;
    const std::optional<QByteArray> home = NativePath::encode(folder());
    if (!home || !NativePath::isPlainName(name) || !MountSafe::look(folderFd, name.constData(), entry, mountRoot)
        || !S_ISDIR(entry.st_mode))
        return false;
    const UniqueFd homeTrash(::open(home->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return homeTrash && ::fstatat(homeTrash.get(), "files", &items, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(items.st_mode) && items.st_dev == entry.st_dev && items.st_ino == entry.st_ino;
}

}
