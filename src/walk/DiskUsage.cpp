#include "DiskUsage.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>

namespace DiskUsage {

namespace {

struct Sum {
    std::atomic<std::int64_t> bytes{0};
    std::atomic<std::int64_t> newest{0};
    std::atomic<bool> otherDeviceBelow{false};
    std::atomic<bool> unreadableBelow{false};

    void add(std::int64_t moreBytes, std::int64_t newestSeen)
    {
        bytes.fetch_add(moreBytes, std::memory_order_relaxed);
        std::int64_t seen = newest.load(std::memory_order_relaxed);
        while (newestSeen > seen && !newest.compare_exchange_weak(seen, newestSeen, std::memory_order_relaxed)) {
        }
    }

    Total total() const
    {
        return {bytes.load(std::memory_order_relaxed), newest.load(std::memory_order_relaxed),
                otherDeviceBelow.load(std::memory_order_relaxed), unreadableBelow.load(std::memory_order_relaxed)};
    }
};

// One entry into the running sums of one thread's folder: the date moves
// before the hard-link test, so a second link still dates the tree. A file
// counts once within its scope of the walk.
void take(TreeWalk& walk, std::size_t scope, const struct stat& st, std::int64_t& bytes, std::int64_t& newest)
{
    newest = std::max<std::int64_t>(newest, st.st_mtim.tv_sec);
    if (!S_ISDIR(st.st_mode) && st.st_nlink >= 2 && !walk.firstSighting(st, scope))
        return;
    bytes += std::int64_t(st.st_blocks) * 512;
}

// Another file system lies at the entry of a folder on `device`: something
// is mounted there, or it is a folder of another device that is no mount
// point, a btrfs subvolume or snapshot. Either counts nothing in the folder,
// its own blocks and date included, as `du -s -x` counts it. (A file of
// another device is still counted: overlayfs shows its files with the device
// of the layer that holds them.)
bool anotherFileSystem(const TreeWalk::Entry& entry, dev_t device)
{
    return entry.mountPoint || (S_ISDIR(entry.status->st_mode) && entry.status->st_dev != device);
}

// A thread sums one folder's entries, then adds them to the total of their scope.
void takeFolder(TreeWalk& walk, std::size_t scope, const TreeWalk::Folder& folder, Sum& sum)
{
    std::int64_t bytes = 0;
    std::int64_t newest = 0;
    const dev_t device = folder.status().st_dev;
    bool otherDevice = false;
    for (const TreeWalk::Entry& entry : folder.entries()) {
        if (!entry.status || entry.closesCycle)
            continue;
        if (!anotherFileSystem(entry, device))
            take(walk, scope, *entry.status, bytes, newest);
        else if (!entry.mountPoint)
            otherDevice = true;
    }
    sum.add(bytes, newest);
    if (otherDevice)
        sum.otherDeviceBelow.store(true, std::memory_order_relaxed);
    if (!folder.readable())
        sum.unreadableBelow.store(true, std::memory_order_relaxed);
}

}

std::vector<Total> count(const std::vector<std::string>& roots, Totals totals, const RootFilter& filter)
{
    const bool perRoot = totals == Totals::perRoot;
    const std::size_t slotCount = perRoot ? roots.size() : 1;
    // Sums of atomics cannot live in a vector that might move them.
    const std::unique_ptr<Sum[]> sums(new Sum[slotCount]);

    TreeWalk walk;
    walk.onRoot = [&](const TreeWalk::Root& root) {
        if (filter && !filter(root))
            return false;
        if (root.status) {
            const std::size_t slot = perRoot ? root.index : 0;
            std::int64_t bytes = 0;
            std::int64_t newest = 0;
            take(walk, slot, *root.status, bytes, newest);
            sums[slot].add(bytes, newest);
        }
        return true;
    };
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const std::size_t slot = perRoot ? folder.rootIndex() : 0;
        takeFolder(walk, slot, folder, sums[slot]);
    };
    walk.run(roots);

    std::vector<Total> result(slotCount);
    for (std::size_t i = 0; i < slotCount; ++i)
        result[i] = sums[i].total();
    return result;
}

Entries countEntries(const std::string& folder, const EntryFilter& filter)
{
    Entries result;
    // The entries walked further, in listing order, and what lies in each:
    // known once the folder is listed, before any folder below it is visited.
    // Each entry is a scope of hard links of its own.
    std::vector<std::size_t> walked;
    std::unique_ptr<Sum[]> below;
    // Entries that are the folder itself, or one above it, mounted again
    // inside it: the walk does not enter them, a count of their own does.
    std::vector<std::size_t> alone;
    std::vector<std::string> alonePaths;

    TreeWalk walk;
    walk.followRootLinks = true;
    walk.onFolder = [&](TreeWalk::Folder& listed) {
        if (listed.depth() > 0) {
            const std::size_t entry = listed.rootEntry();
            const auto slot = std::lower_bound(walked.begin(), walked.end(), entry) - walked.begin();
            takeFolder(walk, entry, listed, below[slot]);
            return;
        }
        const std::span<const TreeWalk::Entry> entries = listed.entries();
        const std::size_t count = entries.size();
        std::size_t nameBytes = 0;
        for (const TreeWalk::Entry& entry : entries)
            nameBytes += entry.name.size() + 1;
        result.names.reserve(nameBytes);
        result.offsets.reserve(count);
        result.types.reserve(count);
        result.totals.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const TreeWalk::Entry& entry = entries[i];
            result.offsets.push_back(std::uint32_t(result.names.size()));
            result.names.append(entry.name);
            result.names.push_back('\0');
            result.types.push_back(entry.type);
            if (!entry.status)
                continue;
            if (filter && !filter(*entry.status)) {
                listed.skip(i);
                continue;
            }
            if (entry.closesCycle) {
                alone.push_back(i);
                alonePaths.push_back(listed.entryPath(i));
                continue;
            }
            // Counted alone, a mount point counts what is mounted there. A
            // folder of another device that is no mount point (a btrfs
            // subvolume) counts nothing, as the count of the folder leaves it.
            if (!entry.mountPoint && anotherFileSystem(entry, listed.status().st_dev))
                continue;
            Total& total = result.totals[i];
            take(walk, i, *entry.status, total.bytes, total.newest);
            if (!S_ISDIR(entry.status->st_mode))
                continue;
            walked.push_back(i);
            if (entry.mountPoint)
                listed.enter(i);
        }
        below.reset(new Sum[walked.size()]);
    };
    walk.run({folder});

    for (std::size_t k = 0; k < walked.size(); ++k) {
        Total& total = result.totals[walked[k]];
        const Total more = below[k].total();
        total.bytes += more.bytes;
        total.newest = std::max(total.newest, more.newest);
    }
    if (!alone.empty()) {
        const std::vector<Total> counted = count(alonePaths, Totals::perRoot);
        for (std::size_t k = 0; k < alone.size(); ++k)
            result.totals[alone[k]] = counted[k];
    }
    return result;
}

}
