#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The user's Trash, after the freedesktop rules: the home Trash
// ($XDG_DATA_HOME/Trash) for entries on its volume, "$top/.Trash-$uid" at the
// top of any other volume. Each Trash holds the entries in "files" and one
// record per entry in "info".
namespace Trash {

// The folder whose entries are the trashed items ("files" of the home Trash).
QString itemsFolder();
// The home Trash folder itself.
QString folder();
// Creates the home Trash (mode 700) when missing; false when it cannot be made.
bool ensureExists();

// Moves the entry `name` of the folder open at `folderFd` to the Trash of the
// volume holding that folder: its record is created exclusively first, then
// the entry itself is renamed, relative to the folder. A link goes as itself;
// a mount point does not go. `originalPath` (absolute native bytes) is where
// the entry lies, for its record. In "files" the entry keeps its name unless
// that is taken (then "name.2"…) or leaves no room for its record's name
// (then a shorter one); its record, named alike, keeps the full original
// path. An error text on failure.
[[nodiscard]] std::optional<QString> moveEntry(int folderFd, const QByteArray& name, const QByteArray& originalPath);

// After the entry `name` of the home Trash's items folder (offered as
// `itemsFolderPath`) was deleted for good: removes its record, so no orphan
// stays behind. Does nothing for any other folder.
void forget(const QString& itemsFolderPath, const QByteArray& name);

}
