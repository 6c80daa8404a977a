#include "DiskUsage.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace DiskUsage {

namespace {

struct Sum {
    std::atomic<std::int64_t> bytes{0};
    std::atomic<std::int64_t> newest{0};

    void add(std::int64_t moreBytes, std::int64_t newestSeen)
    {
        bytes.fetch_add(moreBytes, std::memory_order_relaxed);
        std::int64_t seen = newest.load(std::memory_order_relaxed);
        while (newestSeen > seen && !newest.compare_exchange_weak(seen, newestSeen, std::memory_order_relaxed)) {
        }
    }
};

}

std::vector<Total> count(const std::vector<std::string>& roots, Totals totals, const RootFilter& filter)
{
    const bool perRoot = totals == Totals::perRoot;
    const std::size_t slots = perRoot ? roots.size() : 1;
    // Sums of atomics cannot live in a vector that might move them.
    const std::unique_ptr<Sum[]> sums(new Sum[slots]);

    TreeWalk walk;
    // One entry into the running sums of one thread's folder: the date moves
    // before the hard-link test, so a second link still dates the tree.
    const auto take = [&walk, perRoot](std::size_t root, const struct stat& st, std::int64_t& bytes,
                                       std::int64_t& newest) {
        newest = std::max<std::int64_t>(newest, st.st_mtim.tv_sec);
        if (!S_ISDIR(st.st_mode) && st.st_nlink >= 2 && !walk.firstSighting(st, perRoot ? root : 0))
            return;
        bytes += std::int64_t(st.st_blocks) * 512;
    };
    walk.onRoot = [&](const TreeWalk::Root& root) {
        if (filter && !filter(root))
            return false;
        if (root.status) {
            std::int64_t bytes = 0;
            std::int64_t newest = 0;
            take(root.index, *root.status, bytes, newest);
            sums[perRoot ? root.index : 0].add(bytes, newest);
        }
        return true;
    };
    // Each thread sums one folder's entries, then adds them to the total.
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const std::size_t root = folder.rootIndex();
        std::int64_t bytes = 0;
        std::int64_t newest = 0;
        for (const TreeWalk::Entry& entry : folder.entries()) {
            if (entry.status && !entry.closesCycle)
                take(root, *entry.status, bytes, newest);
        }
        sums[perRoot ? root : 0].add(bytes, newest);
    };
    walk.run(roots);

    std::vector<Total> result(slots);
    for (std::size_t i = 0; i < slots; ++i)
        result[i] = {sums[i].bytes.load(std::memory_order_relaxed), sums[i].newest.load(std::memory_order_relaxed)};
    return result;
}

}
