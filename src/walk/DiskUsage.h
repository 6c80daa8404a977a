#pragma once

#include "TreeWalk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The space folder trees take on disk, counted on the walking engine: every
// measurement of the program (a list of paths as one figure, each entry of a
// folder on its own, each temporary entry) is this one count.
//
// What counts: every entry whose own status can be read, where it is listed
// (a root by its own status, whatever it is): files, folders, links as
// themselves, other kinds. A count stays on the file system and the mount
// where each root lies, as `du -s -x` does, and leaves bind mounts out too: a
// mount point below a root, of any kind, counts nothing, its own status
// included (what it shows belongs to what is mounted there), and so does a
// folder of another device that is no mount point (a btrfs subvolume or
// snapshot), its root's own blocks included. Nor does a folder that closes a
// cycle. Each counted entry adds its
// allocated blocks × 512. A file with two or more links adds its blocks only
// the first time it is met within its total. Every counted entry moves the
// total's newest modification time, a repeated hard link too.
namespace DiskUsage {

struct Total {
    std::int64_t bytes = 0;
    std::int64_t newest = 0; // whole seconds since 1970; 0 when nothing was counted
    // Below a root lies a folder of another device that is no mount point (a
    // btrfs subvolume or snapshot), which counts nothing.
    bool otherDeviceBelow = false;
    // A folder of the walk could not be read: what it holds counts nothing.
    bool unreadableBelow = false;
};

enum class Totals {
    oneForAll, // one total; a file hard-linked from two roots counts once
    perRoot,   // one total per root, each as if that root were counted alone
};

// Decides, from a root's own status (null when it cannot be read), whether it
// is counted at all; called as the count reaches the root, in root order and
// one call at a time, but not always on the calling thread (TreeWalk::onRoot).
// A root it turns down adds nothing and is not entered.
using RootFilter = std::function<bool(const TreeWalk::Root&)>;

// Counts the roots (native paths) in one parallel walk. The result has one
// total (oneForAll) or one per root, in root order (perRoot). An empty or
// missing path adds nothing. After a stop request the totals are partial.
std::vector<Total> count(const std::vector<std::string>& roots, Totals totals, const RootFilter& filter = {});

// The entries of one folder, each with its own total (countEntries).
struct Entries {
    std::string names;                  // every name followed by a NUL, in listing order
    std::vector<std::uint32_t> offsets; // where each entry's name starts in `names`
    // DT_DIR, DT_REG, DT_LNK, ... from the entry's own status; from the listing
    // when the status could not be read.
    std::vector<unsigned char> types;
    std::vector<Total> totals;

    std::size_t size() const { return offsets.size(); }
    std::string_view name(std::size_t index) const { return names.data() + offsets[index]; }
};

// Decides, from the own status of an entry of the folder given to
// countEntries, whether it is counted at all. Called once per entry whose
// status can be read, one call at a time, not always on the calling thread.
using EntryFilter = std::function<bool(const struct stat&)>;

// Counts every entry of a folder (a native path; a link to a folder is
// followed there, and only there) as `count` with perRoot counts each root, as
// if the entry's path were given alone: a mount point counts what is mounted
// there (a folder of another device that is no mount point, a btrfs subvolume,
// counts nothing, as a count of the whole folder leaves it out, so the entries
// add up to the folder), a file hard-linked from two entries counts in both. All in
// one parallel walk from the folder, every entry reached relative to the open
// folder: the entries listed are the entries counted, even when the folder is
// renamed or replaced meanwhile. The one difference lies in the folder itself
// mounted again below it: an entry that is such a mount is counted from its
// path, as alone; deeper inside an entry such a mount closes a cycle with the
// folder and is left out, as a count of the whole folder leaves it out. An
// entry whose status cannot be read, or that the filter turns down, counts 0
// and is not entered. No entries when the folder cannot be opened or listed;
// partial totals after a stop request.
Entries countEntries(const std::string& folder, const EntryFilter& filter = {});

}
