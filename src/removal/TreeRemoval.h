#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// Removal for good of an entry and everything below it, relative to open
// folders only. No link is followed; nothing beyond a mount (another device,
// or the root of a mount of the same one, as a bind mount is) is entered,
// changed or waited on, also where the mount appears while the removal runs.
// Any depth is reached with a bounded number of open folders: the walk holds
// its way down on a stack, keeps the deepest folders open within the
// descriptor budget, and reaches a folder it closed again from the folder
// below it by "..", checked to be the very folder it left.
namespace TreeRemoval {

// The names of the open folder's entries ("." and ".." left out), as bytes;
// nothing, and `error`, when the listing fails, also part-way.
[[nodiscard]] std::optional<std::vector<QByteArray>> entryNames(int folderFd, int& error);

// Removes the entry `name` of the open folder and everything below it. 0 once
// it is gone from that folder, else the first error met; entries keep being
// removed after an error.
[[nodiscard]] int remove(int folderFd, const QByteArray& name);

// Adds the owner's rights (folders rwx, files rw) and clears the immutable flag
// of the entry and of everything below it that a removal may enter, so that a
// second attempt can remove it.
void widen(int folderFd, const QByteArray& name);

}
