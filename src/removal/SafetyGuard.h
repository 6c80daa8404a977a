#pragma once

#include <QString>
#include <QStringList>

struct Location;

// The last test before anything is removed. Whatever a probe offers, removal
// happens only inside the temporary roots, as an installer directly in the
// system application folder, or inside the home folder away from the user's
// documents, settings, keys and project folders; never to the Trash's own
// folders, whole or emptied, but by the Trash item.
namespace SafetyGuard {

// Whether the located entry may be removed (or, with `contentsOnly`, emptied).
// No Trash folder, home or volume, may be either: only the Trash item
// empties a Trash. No side effects.
[[nodiscard]] bool isAllowed(const Location& location, bool contentsOnly, const QStringList& projectRoots);
// The same for a path, located first.
[[nodiscard]] bool isAllowed(const QString& path, bool contentsOnly, const QStringList& projectRoots);
// Whether the Trash item may empty the located entry: the home Trash's items
// folder itself, wherever it lies, where emptying any other folder there
// would be allowed.
[[nodiscard]] bool mayEmptyTrash(const Location& location, const QStringList& projectRoots);

// Paths relative to the home folder that are never removed as a whole.
[[nodiscard]] QStringList protectedPaths();
// Direct children of the home folder that may be removed as a whole.
[[nodiscard]] QStringList removableHomeFolders();

}
