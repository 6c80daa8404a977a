#pragma once

#include "RemovalFailure.h"

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <vector>

// Removal for good of an entry and everything below it, relative to open
// folders only. No link is followed; nothing beyond a mount (another device,
// as a volume or a btrfs subvolume, or the root of a mount of the same one,
// as a bind mount is) is entered, changed or waited on, also where the mount
// appears while the removal runs. Any depth is reached with a bounded number
// of open folders: the walk holds its way down on a stack, keeps the deepest
// folders open within the descriptor budget, and reaches a folder it closed
// again from the folder below it by "..", checked to be the very folder it
// left; where it is not (the folder was moved meanwhile), the way is taken
// down again from the entry, each step checked, and the removal stops when
// that way no longer leads to the folders it left.
namespace TreeRemoval {

// The names of the open folder's entries ("." and ".." left out), as bytes;
// nothing, and `error`, when the listing fails, also part-way.
[[nodiscard]] std::optional<std::vector<QByteArray>> entryNames(int folderFd, int& error);

// Removes the entry `name` of the open folder and everything below it.
// Nothing once it is gone from that folder, else the first failure met;
// entries keep being removed after a failure.
[[nodiscard]] std::optional<RemovalFailure> remove(int folderFd, const QByteArray& name);

// Opens up the folders of the entry, and below it, that a removal may enter:
// the owner's rights added, the immutable flag cleared, so that a second
// attempt can take what they hold. A file is never changed:
// its mode and flags are shared with its other links, which may lie anywhere.
void widen(int folderFd, const QByteArray& name);

namespace Testing {
// Called each time a removal climbs back by ".." to a folder it closed for
// the descriptor budget, right before the climb; `depth` is how deep that
// folder lies below the removed entry (0: the entry itself). A test moves or
// swaps folders there. Null for none.
using ClimbHook = void (*)(std::size_t depth);
void setClimbHook(ClimbHook hook);
}

}
