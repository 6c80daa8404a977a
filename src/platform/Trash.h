#pragma once

#include "model/TrashContents.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The user's Trash, after the freedesktop rules: the home Trash
// ($XDG_DATA_HOME/Trash) for entries on its volume; on any other volume
// "$top/.Trash/$uid" where an administrator made "$top/.Trash" for everyone,
// else "$top/.Trash-$uid". Each Trash holds the entries in "files" and one
// record per entry in "info".
namespace Trash {

// The folder whose entries are the trashed items ("files" of the home Trash).
QString itemsFolder();
// The home Trash folder itself.
QString folder();
// Where the home Trash's items folder really lies: the home Trash with every
// link on its way resolved, then "files". Nothing when the home Trash does
// not resolve to a folder, or its items folder is a link.
std::optional<QString> realItemsFolder();

// Moves the entry `name` of the folder open at `folderFd` to the Trash of the
// volume holding that folder: its record is created exclusively first, then
// the entry itself is renamed, relative to the folder. A link goes as itself;
// a mount point does not go, nor a folder of that Trash itself. `originalPath`
// (absolute native bytes) is where the entry lies, for its record: as it is in
// the home Trash, relative to the volume's top in another volume's Trash. In
// "files" the entry keeps its name unless that is taken (then "name.2"…) or
// leaves no room for its record's name (then a shorter one); its record, named
// alike, keeps the full original path. An error text on failure.
[[nodiscard]] std::optional<QString> moveEntry(int folderFd, const QByteArray& name, const QByteArray& originalPath);

// What the home Trash holds now: every entry of its items folder, and the
// records without an entry. Nothing when the items folder cannot be listed;
// a Trash that does not exist yet holds nothing.
[[nodiscard]] std::optional<TrashContents> look();

// Deletes one entry of an open folder for good; an error text on failure.
using DeleteEntry = std::function<std::optional<QString>(int folderFd, const QByteArray& name)>;

// Deletes the entry `seen` of the items folder open at `itemsFd` through
// `remove`, but only while it is still the very file seen. It is renamed
// aside first, under a name of its own, and judged there: whatever took its
// name meanwhile is what the rename moved, and that goes back untouched, as
// does an entry that could not be deleted. `removed` tells whether it went;
// an entry already gone, or no longer the one seen, is no error.
[[nodiscard]] std::optional<QString> removeSeen(int itemsFd, const TrashContents::Entry& seen,
                                                const DeleteEntry& remove, bool& removed);

// After the entries `removed` of the items folder of the home Trash open at
// `trashFolderFd` were deleted for good: removes their records, and the
// records of `orphanRecords` that are still the records seen and still have
// no entry, with the lines of "directorysizes" of every entry whose record
// went. Nothing else changes; nothing at all for any other folder than the
// home Trash.
void forget(int trashFolderFd, const QList<QByteArray>& removed, const QList<TrashContents::Entry>& orphanRecords);

// Whether the entry `name` of the folder open at `folderFd` (a link looked at
// as itself) is one of the Trash's own folders: the home Trash, its "files"
// or "info", or on the entry's volume "$top/.Trash", "$top/.Trash/$uid",
// "$top/.Trash-$uid" and their "files" and "info". Judged by which folder it
// is, whatever path led to it.
[[nodiscard]] bool isTrashFolder(int folderFd, const QByteArray& name);
// Whether that entry is the home Trash's items folder itself, a real folder
// (not a link), whatever path led to it.
[[nodiscard]] bool isHomeItemsFolder(int folderFd, const QByteArray& name);

}
