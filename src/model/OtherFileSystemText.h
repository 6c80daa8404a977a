#pragma once

#include <QString>

// The words for another file system met where an entry is removed or moved
// to the Trash, the same wherever it is met: the guard's refusal, the
// removal's own failure, the Trash's.
namespace OtherFileSystemText {

QString mountedHere();     // "another volume is mounted here"
QString isSubvolume();     // "it is a btrfs subvolume"
QString subvolumeInside(); // "a btrfs subvolume is inside"
QString notAnswering();    // "it does not answer; it is on a network or FUSE file system"
QString elsewhere();       // "it lies on another file system"

}
