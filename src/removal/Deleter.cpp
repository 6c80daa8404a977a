#include "Deleter.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Trash.h"
#include "probes/SystemData.h"
#include "tools/Docker.h"
#include "tools/Ollama.h"
#include "tools/Shell.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double commandTimeLimit = 900;
constexpr double recycleTimeLimit = 120;

QString errorText(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The names of a folder's entries; the descriptor stays open and owned by the caller.
std::optional<std::vector<QByteArray>> entryNames(int dirFd, int* error = nullptr)
{
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        if (error)
            *error = errno;
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(dir);
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = readError;
        return std::nullopt;
    }
    return names;
}

// Whether an entry is the root of a mount, a bind mount of the same device
// included: what lies below it belongs elsewhere.
bool isMountRoot(int dirFd, const char* name)
{
    struct statx sx;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_EMPTY_PATH, 0, &sx) != 0)
        return false;
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// A single name inside a folder: never a path that the *at calls would read
// relative to somewhere else.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// Recursive permanent removal that never follows a link and never enters a
// folder on another device than the folder holding the item (so an item that
// is itself a mount point is not emptied either). Entries keep being removed
// after a failure; the first error is what the caller reports.
class TreeRemover {
public:
    explicit TreeRemover(dev_t device) : device(device) {}

    int firstError = 0;

    // Removes `name` inside the open folder `parentFd`.
    void removeEntry(int parentFd, const char* name)
    {
        struct stat st;
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                note(errno);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(parentFd, name, 0) != 0 && errno != ENOENT)
                note(errno);
            return;
        }
        if (st.st_dev != device) {
            // A mount point: what lies on the other device stays.
            note(EXDEV);
            return;
        }
        if (isMountRoot(parentFd, name)) {
            // A bind mount of this same device: its contents live elsewhere.
            note(EBUSY);
            return;
        }
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int openError = errno;
            // An empty folder that cannot be opened can still be removed.
            if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(openError);
            return;
        }
        struct stat own;
        if (::fstat(fd, &own) != 0) {
            note(errno);
            ::close(fd);
            return;
        }
        if (own.st_dev != st.st_dev || own.st_ino != st.st_ino) {
            // Replaced between the look and the open.
            note(EAGAIN);
            ::close(fd);
            return;
        }
        int listError = 0;
        if (const auto names = entryNames(fd, &listError)) {
            for (const QByteArray& child : *names)
                removeEntry(fd, child.constData());
        } else {
            note(listError);
        }
        ::close(fd);
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
            note(errno);
    }

private:
    dev_t device;

    void note(int error)
    {
        if (firstError == 0)
            firstError = error ? error : EIO;
    }
};

// 0 on success (also when nothing is there any more), else the first error.
int removeTree(const QString& path)
{
    const QString standard = FS::standardized(path);
    const QByteArray name = native(FS::lastComponent(standard));
    if (!standard.startsWith('/') || !isPlainName(name))
        return EINVAL;
    const int parentFd = ::open(native(FS::parent(standard)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat parentStat;
    if (::fstat(parentFd, &parentStat) != 0) {
        const int error = errno;
        ::close(parentFd);
        return error;
    }
    TreeRemover remover(parentStat.st_dev);
    remover.removeEntry(parentFd, name.constData());
    ::close(parentFd);
    return remover.firstError;
}

// Adds the owner's rights and clears the immutable flag of one entry that is
// not a link; failures are ignored.
void widenAt(int parentFd, const char* name, const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
    }
    const mode_t mode = (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR));
    if (::fchmodat(parentFd, name, mode, AT_SYMLINK_NOFOLLOW) != 0 && (errno == EOPNOTSUPP || errno == ENOSYS)) {
        // Without support for the no-follow form; the entry was just seen not to be a link.
        ::fchmodat(parentFd, name, mode, 0);
    }
}

// Widens everything below an open folder, staying on its device.
void widenBelow(int dirFd, dev_t device, int depthLeft)
{
    if (depthLeft <= 0)
        return;
    const auto names = entryNames(dirFd);
    if (!names)
        return;
    for (const QByteArray& name : *names) {
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            continue;
        widenAt(dirFd, name.constData(), st);
        if (!S_ISDIR(st.st_mode) || st.st_dev != device || isMountRoot(dirFd, name.constData()))
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        widenBelow(fd, device, depthLeft - 1);
        ::close(fd);
    }
}

void makeTreeWritable(const QString& path)
{
    Deleter::makeWritable(path);
    struct stat parentStat;
    if (::stat(native(FS::parent(path)).constData(), &parentStat) != 0)
        return;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Only what the removal itself may enter: the holding folder's device.
    if (::fstat(fd, &st) == 0 && st.st_dev == parentStat.st_dev && !isMountRoot(fd, ""))
        widenBelow(fd, st.st_dev, 4096);
    ::close(fd);
}

bool isGone(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) != 0 && errno == ENOENT;
}

int sortKey(const CleanItem& item)
{
    if (const auto* docker = std::get_if<RemovalKind::Docker>(&item.removal))
        return static_cast<int>(docker->target);
    return 100;
}

QString blockedText()
{
    return L10n::text(QStringLiteral("Bloccato per sicurezza"), QStringLiteral("Blocked for safety"));
}

// The entries of a folder that is to be emptied, without following a link at its path.
std::optional<QStringList> folderTargets(const QString& folder, int* error)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    const auto names = entryNames(fd, error);
    ::close(fd);
    if (!names)
        return std::nullopt;
    QStringList targets;
    for (const QByteArray& name : *names)
        targets.append(FS::appending(folder, QFile::decodeName(name)));
    return targets;
}

}

namespace Deleter {

Outcome deleteItems(const QList<CleanItem>& items, bool moveToTrash, const QStringList& projectRoots,
                    const Progress& progress)
{
    auto report = [&](const QString& text) {
        if (progress)
            progress(text);
    };
    QList<CleanItem> ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CleanItem& a, const CleanItem& b) { return sortKey(a) < sortKey(b); });

    Outcome outcome;
    const QString ellipsis = QString::fromUtf8("…");
    for (const CleanItem& item : std::as_const(ordered)) {
        if (const auto* docker = std::get_if<RemovalKind::Docker>(&item.removal)) {
            report(QStringLiteral("Docker: ") + item.name + ellipsis);
            const std::optional<QString> tool = Docker::executable();
            if (const std::optional<QString> error = Docker::remove(docker->target, tool))
                outcome.errors.append(item.name + QStringLiteral(": ") + *error);
            else
                outcome.deletedIDs.append(item.id);
            continue;
        }
        if (const auto* ollama = std::get_if<RemovalKind::Ollama>(&item.removal)) {
            report(L10n::text(QStringLiteral("Ollama: elimino ") + ollama->model + ellipsis,
                              QStringLiteral("Ollama: removing ") + ollama->model + ellipsis));
            const QStringList errors = Ollama::remove(
                ollama->model, ollama->root, moveToTrash,
                [&projectRoots, moveToTrash](const QString& path) { return removeGuarded(path, projectRoots, moveToTrash); });
            if (errors.isEmpty())
                outcome.deletedIDs.append(item.id);
            else
                outcome.errors.append(errors);
            continue;
        }
        if (const auto* command = std::get_if<RemovalKind::Command>(&item.removal)) {
            report(item.name + ellipsis);
            Shell::Result result = Shell::run(command->exe, command->args, commandTimeLimit);
            if (!result.ok() && result.needsAdmin()) {
                report(L10n::text(QStringLiteral("Serve la password di amministratore…"),
                                  QStringLiteral("Administrator password needed…")));
                result = Shell::runAsAdmin(command->exe, command->args, commandTimeLimit);
            }
            if (result.ok())
                outcome.deletedIDs.append(item.id);
            else
                outcome.errors.append(item.name + QStringLiteral(": ") + result.message());
            continue;
        }

        // Files.
        report(moveToTrash ? L10n::text(QStringLiteral("Sposto nel Cestino: "), QStringLiteral("Moving to Trash: ")) + item.name
                           : L10n::text(QStringLiteral("Elimino: "), QStringLiteral("Deleting: ")) + item.name);
        // What is already in the Trash is deleted for good.
        const bool toTrash = moveToTrash && item.category != Category::trash;
        bool failed = false;
        for (const QString& url : item.urls) {
            // The guard judges the standardized path, so that is the path removed.
            const QString path = FS::standardized(url);
            if (!isAllowed(path, item.contentsOnly, projectRoots)) {
                outcome.errors.append(blockedText() + QStringLiteral(": ") + FS::displayPath(path));
                failed = true;
                continue;
            }
            struct stat st;
            if (::lstat(native(path).constData(), &st) != 0) {
                const int error = errno;
                if (error == ENOENT)
                    continue; // already gone; a dangling link is still there and goes on
                outcome.errors.append(FS::displayPath(path) + QStringLiteral(": ") + errorText(error));
                failed = true;
                continue;
            }
            QStringList targets;
            if (item.contentsOnly) {
                int error = 0;
                const std::optional<QStringList> entries = folderTargets(path, &error);
                if (!entries) {
                    outcome.errors.append(FS::displayPath(path) + QStringLiteral(": ") + errorText(error));
                    failed = true;
                    continue;
                }
                targets = *entries;
            } else {
                targets = {path};
            }
            for (const QString& target : std::as_const(targets)) {
                if (const std::optional<QString> error = removeItem(target, toTrash)) {
                    outcome.errors.append(FS::displayPath(target) + QStringLiteral(": ") + *error);
                    failed = true;
                } else if (item.category == Category::trash) {
                    Trash::forget(target);
                }
            }
        }
        if (!failed)
            outcome.deletedIDs.append(item.id);
    }
    return outcome;
}

std::optional<QString> removeGuarded(const QString& path, const QStringList& projectRoots, bool toTrash)
{
    const QString standard = FS::standardized(path);
    if (!isAllowed(standard, false, projectRoots))
        return blockedText();
    return removeItem(standard, toTrash);
}

std::optional<QString> removeItem(const QString& path, bool toTrash)
{
    const QString standard = FS::standardized(path);
    // A relative path would be taken from the working folder, and "/" names no entry.
    if (!standard.startsWith('/') || !isPlainName(native(FS::lastComponent(standard))))
        return errorText(EINVAL);
    if (toTrash) {
        const std::optional<QString> error = Trash::moveToTrash(standard);
        if (!error)
            return std::nullopt;
        if (recycleViaWorkspace(standard))
            return std::nullopt;
        return error;
    }
    // Known before anything is removed: a failed attempt may already have
    // taken the bundle's Info.plist with it.
    const bool installer = SystemData::isMacOSInstaller(standard);
    if (removeTree(standard) == 0)
        return std::nullopt;
    makeTreeWritable(standard);
    const int second = removeTree(standard);
    if (second == 0)
        return std::nullopt;
    if (installer && recycleViaWorkspace(standard))
        return std::nullopt;
    return errorText(second);
}

bool recycleViaWorkspace(const QString& path)
{
    const QString standard = FS::standardized(path);
    if (!standard.startsWith('/'))
        return false;
    const std::optional<QString> gio = Shell::find(QStringLiteral("gio"));
    if (!gio)
        return false;
    // "--" ends the options, so no path is ever read as one.
    const Shell::Result result =
        Shell::run(*gio, {QStringLiteral("trash"), QStringLiteral("--"), standard}, recycleTimeLimit);
    return result.ok() && isGone(standard);
}

void makeWritable(const QString& path)
{
    const QString standard = FS::standardized(path);
    const QByteArray name = native(FS::lastComponent(standard));
    if (!standard.startsWith('/') || !isPlainName(name))
        return;
    const int parentFd = ::open(native(FS::parent(standard)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        widenAt(parentFd, name.constData(), st);
    closeFd(parentFd);
}

}
