#include "ProbeFolder.h"

#include "FS.h"
#include "NativePath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The path with every link resolved, or nothing when it cannot be resolved.
std::optional<QByteArray> resolvedPath(const QString& path)
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    if (!native || native->isEmpty())
        return std::nullopt;
    char* resolved = ::realpath(native->constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray bytes(resolved);
    std::free(resolved);
    return bytes;
}

}

ProbeFolder::ProbeFolder(const QString& path)
    : path_(path)
{
    const std::optional<QByteArray> resolved = resolvedPath(path);
    struct stat st;
    if (!resolved || ::stat(resolved->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    resolved_ = *resolved;
    prefix_ = resolved_.endsWith('/') ? resolved_ : resolved_ + '/';
    device_ = st.st_dev;
}

bool ProbeFolder::holds(const QString& path) const
{
    if (resolved_.isEmpty())
        return false;
    const std::optional<QByteArray> resolved = resolvedPath(path);
    if (!resolved || (*resolved != resolved_ && !resolved->startsWith(prefix_)))
        return false;
    struct stat st;
    return ::stat(resolved->constData(), &st) == 0 && st.st_dev == device_;
}

bool ProbeFolder::entryStaysInside(const QString& entry) const
{
    const std::optional<QByteArray> native = NativePath::encode(entry);
    struct stat st;
    if (!native || ::lstat(native->constData(), &st) != 0)
        return false;
    // An entry that is no link lies where its folder does.
    if (!S_ISLNK(st.st_mode))
        return st.st_dev == device_;
    return holds(entry);
}

QStringList ProbeFolder::contents(const QString& folder, bool includeHidden) const
{
    if (!holds(folder))
        return {};
    QStringList inside;
    for (const QString& entry : FS::contents(folder, includeHidden)) {
        if (entryStaysInside(entry))
            inside.append(entry);
    }
    return inside;
}

QStringList ProbeFolder::subfolders(const QString& folder) const
{
    QStringList folders;
    for (const QString& entry : contents(folder, false)) {
        if (FS::isDirectory(entry))
            folders.append(entry);
    }
    return folders;
}
