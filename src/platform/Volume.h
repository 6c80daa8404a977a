#pragma once

#include "walk/UniqueFd.h"

#include <sys/types.h>

// The volume an entry lives on, as the Trash needs to know it: an entry is
// trashed on the volume that holds it.
namespace Volume {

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
