#include "Location.h"

#include "model/FS.h"
#include "model/NativePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>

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
    char resolved[PATH_MAX];
    if (!::realpath(parent.constData(), resolved)) {
        // Nothing of the path resolves beyond this point; the guard judges what does.
        where.folderError = errno;
        where.canonicalPath = FS::canonicalPath(where.path);
        return where;
    }
    const QByteArray canonicalParent(resolved);
    where.canonicalNativePath = (canonicalParent == "/" ? QByteArray() : canonicalParent) + '/' + where.name;
    // The canonical text is what is judged: it must name exactly these bytes.
    const std::optional<QString> canonicalText = NativePath::decode(where.canonicalNativePath);
    if (!canonicalText) {
        where.folderError = EILSEQ;
        where.canonicalPath = FS::canonicalPath(where.path);
        return where;
    }
    where.canonicalPath = *canonicalText;

    // What the canonical path named when it was resolved must be what is
    // opened: a folder put in its place in between is not the judged one.
    FileStatus seen;
    if (!FileStatus::read(AT_FDCWD, canonicalParent.constData(), false, seen)) {
        where.folderError = errno;
        return where;
    }
    where.folder = NativePath::openFolderWithoutLinks(canonicalParent, where.folderError);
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
