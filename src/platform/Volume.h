#pragma once

#include "walk/UniqueFd.h"

#include <sys/types.h>

// The volumes entries live on, as removal and the Trash need to know them:
// what lies beyond a mount point belongs elsewhere and is never changed, and
// an entry is trashed on the volume that holds it.
namespace Volume {

// Whether the entry `name` of the folder open at `folderFd` (the folder itself
// for an empty name) is the root of a mount, a bind mount of the same device
// included. A link is looked at as itself.
[[nodiscard]] bool isMountRoot(int folderFd, const char* name);

// The top folder of the mount holding the folder open at `folderFd`.
struct Top {
    UniqueFd folder; // O_PATH
    dev_t device = 0;
    ino_t inode = 0;

    // Two folders on the same mount have the same top.
    [[nodiscard]] bool sameAs(const Top& other) const { return device == other.device && inode == other.inode; }
};

// Climbs ".." from the folder until the mount's root; false with `error` set
// when a step cannot be taken.
[[nodiscard]] bool findTop(int folderFd, Top& top, int& error);

}
