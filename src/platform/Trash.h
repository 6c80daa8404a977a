#pragma once

#include <QString>
#include <optional>

// The user's Trash: the freedesktop home Trash on Linux, ~/.Trash on macOS.
namespace Trash {

// The folder whose entries are the trashed items ("files" of the home Trash).
QString itemsFolder();
// The Trash folder itself (holds "files" and "info" on Linux).
QString folder();
// Creates the home Trash (mode 700) when missing; false when it cannot be made.
bool ensureExists();
// Moves one path to the Trash; an error text on failure.
std::optional<QString> moveToTrash(const QString& path);
// After an entry of the items folder was deleted for good: removes its
// record ("info/<name>.trashinfo" on Linux), so no orphan stays behind.
void forget(const QString& itemPath);

}
