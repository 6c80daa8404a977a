#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The one way Pulvo reads a file from the user's disk (property lists,
// manifests, JSON and configuration files, settings, desktop entries, the
// mount table, the Trash's folder sizes, the preview's text). Any of them may
// be a FIFO, a device, a link to one, or a sparse file of a terabyte: only a
// regular file is read, opened without blocking, and never more than the
// bound its kind states. Everything else is "unreadable", which every caller
// already handles as the file being absent.
namespace SmallFile {

// Bounds per kind of file: far above what a real one holds, far below what
// could hurt.
inline constexpr qint64 propertyListBound = 8 * 1024 * 1024;
inline constexpr qint64 jsonBound = 4 * 1024 * 1024;        // manifests, tool settings
inline constexpr qint64 configBound = 1024 * 1024;          // ini, toml, version markers, desktop entries
inline constexpr qint64 trashRecordBound = 64 * 1024;       // a .trashinfo: one escaped path and a date
inline constexpr qint64 previewTextBound = 64 * 1024;       // the head of a text shown in the preview

enum class Links {
    follow, // the path may end in a link to a regular file
    refuse, // the last component must itself be the regular file
};

enum class Overflow {
    unreadable, // a file longer than the bound is not the kind of file expected
    truncate,   // the first `bound` bytes are what is wanted (a text's head)
};

// The contents of the regular file at `path`, at most `bound` bytes. Nothing
// when the path cannot be encoded faithfully, is missing, is not a regular
// file (checked before and after opening, so nothing is swapped in between),
// cannot be read, or is longer than `bound` under Overflow::unreadable.
[[nodiscard]] std::optional<QByteArray> read(const QString& path, qint64 bound, Links links = Links::follow,
                                             Overflow overflow = Overflow::unreadable);

// The same for a file named by its native bytes, relative to an open folder
// (`folderFd`), or absolute when `folderFd` is AT_FDCWD.
[[nodiscard]] std::optional<QByteArray> readAt(int folderFd, const QByteArray& name, qint64 bound,
                                               Links links = Links::follow, Overflow overflow = Overflow::unreadable);

}
