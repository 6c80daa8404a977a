#pragma once

#include "walk/FileStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A folder that a probe lists below: an SDK, a model store, the versions of a
// tool. The folder itself may be reached through a link (an SDK kept on
// another disk and linked into the home folder is common). Below it, nothing
// leads the probe out: an entry that is a link to a place outside the folder,
// or that lies on another device or mount (a mount point, a bind mount, a link
// to one), is passed over as if it were not there. A link to "/" in a model store would
// otherwise have the probe walk the whole system, and one in an SDK would
// offer system folders as downloads to delete.
class ProbeFolder {
public:
    explicit ProbeFolder(const QString& path);

    const QString& path() const { return path_; }

    // Whether `path` (this folder's path, or a path below it) leads to this
    // folder or a place inside it, on the folder's device and mount.
    bool holds(const QString& path) const;

    // FS::contents of this folder or of a folder below it, without the entries
    // that lead out; nothing when `folder` itself leads out.
    QStringList contents(const QString& folder, bool includeHidden) const;
    // The visible entries of such a folder that are folders, in listing order.
    QStringList subfolders(const QString& folder) const;
    QStringList subfolders() const { return subfolders(path_); }

private:
    // Whether an entry of a folder that leads inside leads inside too.
    bool entryStaysInside(const QString& entry) const;

    QString path_;
    QByteArray resolved_; // links resolved; empty when the folder is missing
    QByteArray prefix_;   // resolved_ with a trailing "/"
    FileStatus place_; // the folder's own: its device and mount
};
