#include "Location.h"

#include "model/FS.h"
#include "model/NativePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The absolute path of the folder open at `folderFd`, as the kernel names it
// (every link resolved); the C library's resolution of `path`, which led
// there, where /proc/self/fd cannot tell. Nothing, with errno set, when
// neither can.
std::optional<QByteArray> placeOfOpenFolder(int folderFd, const QByteArray& path)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n > 0 && n < ssize_t(sizeof target) && target[0] == '/')
        return QByteArray(target, qsizetype(n));
    if (!::realpath(path.constData(), target))
        return std::nullopt;
    return QByteArray(target);
}

}

Location Location::of(const QString& offered)
{
    Location where;
    // Refused before anything is made of the text: cleaned first, "a\0/.."
    // would lose its NUL and name the folder holding "a".
    const std::optional<QByteArray> offeredBytes = NativePath::encode(offered);
    if (!offeredBytes) {
        where.path = offered;
        where.canonicalPath = offered;
        where.folderError = EILSEQ;
        return where;
    }
    where.path = FS::standardized(offered);
    where.canonicalPath = where.path;
    const std::optional<QByteArray> bytes = where.path == offered ? offeredBytes : NativePath::encode(where.path);
    if (!bytes) {
        where.folderError = EILSEQ;
        return where;
    }
    where.faithful = true;
    where.nativePath = *bytes;
    const qsizetype slash = where.nativePath.lastIndexOf('/');
    where.name = slash < 0 ? where.nativePath : where.nativePath.mid(slash + 1);
    // A relative path would be read from the working folder, and "/" names no entry.
    if (!where.nativePath.startsWith('/') || !NativePath::isPlainName(where.name)) {
        where.folderError = EINVAL;
        return where;
    }

    const QByteArray parent = slash == 0 ? QByteArray("/") : where.nativePath.left(slash);
    // The folder the path leads to, every link on the way followed.
    const UniqueFd reached(::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<QByteArray> canonicalParent = reached ? placeOfOpenFolder(reached.get(), parent) : std::nullopt;
    if (!canonicalParent) {
        // Nothing of the path resolves beyond this point; the guard judges what does.
        where.folderError = errno;
        where.canonicalPath = FS::canonicalPath(where.path);
        return where;
    }
    where.canonicalNativePath = (*canonicalParent == "/" ? QByteArray() : *canonicalParent) + '/' + where.name;
    // The canonical text is what is judged: it must name exactly these bytes.
    const std::optional<QString> canonicalText = NativePath::decode(where.canonicalNativePath);
    if (!canonicalText) {
        where.folderError = EILSEQ;
        where.canonicalPath = FS::canonicalPath(where.path);
        return where;
    }
    where.canonicalPath = *canonicalText;

    // The folder opened along the canonical path, no link followed, must be
    // the very folder the path led to: one put in its place in between is
    // not the judged one.
    FileStatus seen;
    if (!FileStatus::read(reached.get(), "", false, seen)) {
        where.folderError = errno;
        return where;
    }
    where.folder = NativePath::openFolderWithoutLinks(*canonicalParent, where.folderError);
    if (!where.folder)
        return where;
    FileStatus& opened = where.folderStatus;
    if (!FileStatus::read(where.folder.get(), "", false, opened) || opened.st.st_dev != seen.st.st_dev
        || opened.st.st_ino != seen.st.st_ino) {
        where.folder.reset();
        where.folderError = EAGAIN;
        return where;
    }
    // As the kernel holds it: a mount point there that stops answering must not hold the removal.
    if (!FileStatus::read(where.folder.get(), where.name.constData(), false, where.entry))
        where.entryError = errno;
    return where;
}
