#pragma once

#include "walk/FileStatus.h"
#include "walk/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <cerrno>

// An offered path made ready to be judged and acted on. Its text is turned
// into native bytes once; the folder holding its last component is resolved
// to its canonical path and opened along that path without following any
// link, and the entry is looked at relative to that folder. The guard judges
// the canonical path and what it sees through this folder; the removal then
// works only relative to the same folder, so a folder swapped for a link in
// between changes neither.
struct Location {
    QString path;            // standardized, as offered; as offered when not faithful
    QByteArray nativePath;   // its bytes
    bool faithful = false;   // false: no bytes stand for the text (a NUL, a lone surrogate)
    QString canonicalPath;   // the holding folder's links resolved, last component kept
    QByteArray canonicalNativePath;
    QByteArray name;         // the last component
    UniqueFd folder;         // the holding folder (O_PATH); invalid when it cannot be opened
    int folderError = 0;     // why not: ENOENT when it is gone, and the entry with it
    FileStatus folderStatus; // the holding folder's own, once it is open
    FileStatus entry;        // the entry itself, a link not followed
    int entryError = 0;      // 0 when `entry` holds its status; ENOENT when it is gone

    [[nodiscard]] static Location of(const QString& path);

    // Both the holding folder and the entry could be looked at.
    [[nodiscard]] bool present() const { return folder.valid() && entryError == 0; }
    // Nothing is there: the entry, or the folder that would hold it, is gone.
    [[nodiscard]] bool gone() const { return folderError == ENOENT || (folder.valid() && entryError == ENOENT); }
    // Why the entry cannot be acted on when it is neither present nor gone.
    [[nodiscard]] int error() const { return folderError ? folderError : entryError; }
};
