#pragma once

#include <QString>
#include <QStringList>

struct Location;

// The last test before anything is removed. Whatever a probe offers, removal
// happens only inside the temporary roots, as an installer directly in the
// system application folder, or inside the home folder away from the user's
// documents, settings, keys and project folders; never to the Trash's own
// folders as a whole.
namespace SafetyGuard {

// Whether the located entry may be removed (or, with `contentsOnly`, emptied).
// No side effects.
[[nodiscard]] bool isAllowed(const Location& location, bool contentsOnly, const QStringList& projectRoots);
// The same for a path, located first.
[[nodiscard]] bool isAllowed(const QString& path, bool contentsOnly, const QStringList& projectRoots);

// Paths relative to the home folder that are never removed as a whole.
[[nodiscard]] QStringList protectedPaths();
// Direct children of the home folder that may be removed as a whole.
[[nodiscard]] QStringList removableHomeFolders();

}
