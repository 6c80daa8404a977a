#pragma once

// The file flags that stop even the owner from removing an entry.
namespace FileFlags {

// Clears the immutable flag of the open file or folder; false when it was set
// and could not be cleared. Entries whose file system has no flags count as clear.
bool clearImmutable(int fd);

}
