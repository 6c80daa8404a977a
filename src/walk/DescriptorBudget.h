#pragma once

// How many descriptors a walk or a removal may hold, out of what the process
// may open. Folders held open while their subfolders are still to be reached
// share the process's descriptors with everything else.
namespace DescriptorBudget {

// The folders a walk, or a removal, may keep open at once: a quarter of the
// descriptor limit in force now, within 16 and 4096. Beyond it a folder is
// reached again from an open one.
[[nodiscard]] int folders();

// Raises the soft limit on open descriptors to the hard one, as is advised to
// programs that hold many (nothing here waits on descriptors with select()).
// Called at the start of a program, before any thread.
void raiseToHardLimit();

}
