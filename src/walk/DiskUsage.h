#pragma once

#include "TreeWalk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The space folder trees take on disk, counted on the walking engine: every
// measurement of the program (a list of paths as one figure, each entry of a
// folder on its own, each temporary entry) is this one count.
//
// What counts: every entry whose own status can be read, where it is listed
// (a root by its own status): files, folders, links as themselves, other
// kinds, and a mount point by the status of what is mounted there (it is not
// entered); not a folder that closes a cycle. Each adds its allocated blocks
// × 512. A file with two or more links adds its blocks only the first time it
// is met within its total. Every counted entry moves the total's newest
// modification time, a repeated hard link too.
namespace DiskUsage {

struct Total {
    std::int64_t bytes = 0;
    std::int64_t newest = 0; // whole seconds since 1970; 0 when nothing was counted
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

}
