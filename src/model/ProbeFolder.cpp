/*
 * Resolves the folder's path once, at construction, and keeps its resolved bytes, that path with a
 * trailing slash, and its status. Every later check resolves a candidate path the same way. It
 * accepts the path only when it equals the folder or starts with the prefix, and it lies on the
 * folder's mount. contents keeps the listed entries that pass that test, and subfolders keeps
 * those that are directories.
 */
#include "ProbeFolder.h"

#include "FS.h"
#include "MountDeadline.h"
#include "NativePath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The path with every link resolved, or nothing when it cannot be resolved.
std::optional<QByteArray> resolvedPath(const QString& path)
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    // A path that cannot be encoded faithfully, or that encodes to nothing, is refused before
    // realpath is tried.
    if (!native || native->isEmpty())
        return std::nullopt;
    // When MountDeadline::run yields no result, value_or turns that into nothing, the same as a
    // failed realpath.
    return MountDeadline::run(path, MountDeadline::Read::lookUp, [native = *native]() -> std::optional<QByteArray> {
               char* resolved = ::realpath(native.constData(), nullptr);
               if (!resolved)
                   return std::nullopt;
               QByteArray bytes(resolved);
               // realpath with a null buffer returns memory from malloc, so it is freed once
               // copied into the QByteArray.
               std::free(resolved);
               return bytes;
           })
        .value_or(std::nullopt);
}

// The status of a resolved path, read as every status of a probe is (FS::status).
std::optional<FileStatus> resolvedStatus(const QByteArray& resolved)
{
    const std::optional<QString> path = NativePath::decode(resolved);
    return path ? FS::status(*path) : std::nullopt;
}

}

ProbeFolder::ProbeFolder(const QString& path)
    : path_(path)
{
    const std::optional<QByteArray> resolved = resolvedPath(path);
    const std::optional<FileStatus> status = resolved ? resolvedStatus(*resolved) : std::nullopt;
    if (!status || !S_ISDIR(status->st.st_mode))
        return;
    resolved_ = *resolved;
    // The prefix keeps "/a/b" from holding "/a/bc". For "/" the resolved path already ends with a
    // slash and is used as it stands.
    prefix_ = resolved_.endsWith('/') ? resolved_ : resolved_ + '/';
    place_ = *status;
}

bool ProbeFolder::holds(const QString& path) const
{
    if (resolved_.isEmpty())
        return false;
    const std::optional<QByteArray> resolved = resolvedPath(path);
    if (!resolved || (*resolved != resolved_ && !resolved->startsWith(prefix_)))
        return false;
    const std::optional<FileStatus> status = resolvedStatus(*resolved);
    return status && status->sameMountAs(place_);
}

bool ProbeFolder::entryStaysInside(const QString& entry) const
{
    const std::optional<FileStatus> status = FS::status(entry, false);
    if (!status)
        return false;
    // An entry that is no link lies where its folder does, unless something is mounted there.
    if (!S_ISLNK(status->st.st_mode))
        return status->sameMountAs(place_);
    // A link is judged by where it resolves to, through holds, so a link back into the folder
    // still counts.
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
