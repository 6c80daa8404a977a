#include "Trash.h"

#include "model/NativePath.h"
#include "Volume.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "walk/SysError.h"
#include "walk/UniqueFd.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough for any real number of same-named entries; nothing here may spin.
constexpr int maxNameAttempts = 1000;
// A record is named after its entry in "files".
constexpr char recordSuffix[] = ".trashinfo";
// The longest extension a shortened name keeps: enough for any real one.
constexpr qsizetype maxKeptExtension = 16;

QString withReason(const QString& text, int error)
{
    return text + QStringLiteral(": ") + QString::fromStdString(systemErrorText(error));
}

QString cannotCreateText(int error)
{
    return withReason(L10n::text(QStringLiteral("impossibile creare la cartella del Cestino"),
                                 QStringLiteral("cannot create the Trash folder")),
                      error);
}

QString cannotMoveText(int error)
{
    return withReason(L10n::text(QStringLiteral("impossibile spostare nel Cestino"),
                                 QStringLiteral("cannot move to the Trash")),
                      error);
}

QString unexpectedPlaceText()
{
    return L10n::text(QStringLiteral("l'elemento è finito in un posto inatteso"),
                      QStringLiteral("the item was moved to an unexpected place"));
}

QString nameTooLongText()
{
    return L10n::text(QStringLiteral("il nome è troppo lungo per il Cestino"),
                      QStringLiteral("the name is too long for the Trash"));
}

// The folder `name` inside `parentFd`, made (mode 700) when missing, never
// through a link. With `ownerOnly`, it must belong to this user and be closed
// to everyone else: on a shared volume anybody could have made it first.
UniqueFd openOrMakeFolder(int parentFd, const char* name, bool ownerOnly, int& error)
{
    UniqueFd fd(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        if (::mkdirat(parentFd, name, S_IRWXU) != 0 && errno != EEXIST) {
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
    if (ownerOnly && (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)) {
        error = EACCES;
        return {};
    }
    return fd;
}

struct Bin {
    UniqueFd files;
    UniqueFd info;
};

bool openBin(int trashFd, bool ownerOnly, Bin& bin, int& error)
{
    bin.files = openOrMakeFolder(trashFd, "files", ownerOnly, error);
    if (!bin.files)
        return false;
    bin.info = openOrMakeFolder(trashFd, "info", ownerOnly, error);
    return bin.info.valid();
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The home Trash, made when missing. The data folder above it may be reached
// through links (it may live elsewhere); the Trash and its parts may not.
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
    const UniqueFd trashFd = openOrMakeFolder(dataFd.get(), "Trash", false, error);
    return trashFd && openBin(trashFd.get(), false, bin, error);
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

QByteArray recordFor(const QByteArray& originalPath)
{
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") + "\nDeletionDate=" + date.toLatin1() + '\n';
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

}

namespace Trash {

QString folder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The variable is honoured only as an absolute path, as the base-directory rules say.
    if (dataHome.isEmpty() || !dataHome.startsWith('/'))
        dataHome = FS::homeURL(QStringLiteral(".local/share"));
    return FS::appending(FS::standardized(dataHome), QStringLiteral("Trash"));
}

QString itemsFolder()
{
    return FS::appending(folder(), QStringLiteral("files"));
}

bool ensureExists()
{
    Bin bin;
    int error = 0;
    return openHomeBin(bin, error);
}

std::optional<QString> moveEntry(int folderFd, const QByteArray& name, const QByteArray& originalPath)
{
    if (!NativePath::isPlainName(name))
        return cannotMoveText(EINVAL);
    struct stat folderStatus;
    struct stat entry;
    if (::fstat(folderFd, &folderStatus) != 0 || ::fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return cannotMoveText(errno);
    // What is mounted here belongs to another volume (or place) and stays.
    if (!S_ISLNK(entry.st_mode) && (entry.st_dev != folderStatus.st_dev || Volume::isMountRoot(folderFd, name.constData())))
        return cannotMoveText(EBUSY);

    // The Trash of the volume holding the entry: its folder's, never a link target's.
    int error = 0;
    Volume::Top holding;
    if (!Volume::findTop(folderFd, holding, error))
        return cannotMoveText(error);
    Volume::Top homeTop;
    Bin bin;
    if (findHomeTrashTop(homeTop) && homeTop.sameAs(holding)) {
        if (!openHomeBin(bin, error))
            return cannotCreateText(error);
    } else {
        const QByteArray trashName = ".Trash-" + QByteArray::number(::getuid());
        const UniqueFd trashFd = openOrMakeFolder(holding.folder.get(), trashName.constData(), true, error);
        if (!trashFd || !openBin(trashFd.get(), true, bin, error))
            return cannotCreateText(error);
    }

    const QByteArray record = recordFor(originalPath);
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
        return std::nullopt;
    }
    return cannotMoveText(EEXIST);
}

void forget(const QString& itemsFolderPath, const QByteArray& name)
{
    if (FS::standardized(itemsFolderPath) != itemsFolder() || !NativePath::isPlainName(name))
        return;
    const std::optional<QByteArray> trash = NativePath::encode(folder());
    if (!trash)
        return;
    const UniqueFd trashFd(::open(trash->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!trashFd)
        return;
    const UniqueFd info(::openat(trashFd.get(), "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A plain unlink: the record is a file, and a link in its place goes, not its target.
    if (info)
        ::unlinkat(info.get(), (name + recordSuffix).constData(), 0);
}

}
