#pragma once

#include <sys/stat.h>

// Looking at and opening the entries of a folder without ever waiting on, or
// reaching into, a file system mounted on one of them. A mount that stops
// answering (FUSE, as sshfs or rclone when the network drops) holds every
// call that asks it anything, for as long as it does not answer: its mount
// point is only ever looked at as the kernel already holds it.
namespace MountSafe {

// What the kernel holds of the entry `name` of the folder open at `folderFd`
// (a link looked at as itself), without asking a file system mounted there
// to bring it up to date; `mountRoot` tells whether a mount covers it, a
// bind mount of the same device included. False with errno set when it
// cannot be looked at.
[[nodiscard]] bool look(int folderFd, const char* name, struct stat& status, bool& mountRoot);

// Opens the entry `name` of the folder open at `folderFd` (flags as openat's)
// without following a link and without crossing into a mount: an entry that
// is a link fails with ELOOP, one that a mount covers with EXDEV, before the
// mounted file system is asked anything. A descriptor, or -1 with errno set.
[[nodiscard]] int open(int folderFd, const char* name, int flags);

}
