#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A parallel, read-only walk over folder trees. Every part of the scan that
// walks a tree uses it: measuring (DiskUsage), the temporary-files probe, the
// project and large-file walks, and the disk map's entry measuring.
//
// Rules every walk keeps, whatever its visitor does:
// - Symbolic links are never followed. Roots and entries are read with lstat
//   semantics and folders are opened with O_NOFOLLOW, so a link is only ever an
//   entry of its folder. The one exception is asked for: a walk may take each
//   root through a link (followRootLinks); below its roots it follows none.
// - A walk stays on the file system where each root lies, as `find -xdev`
//   does, and on that mount of it: it enters no folder of another device (a
//   volume mounted there, a btrfs subvolume) and no mount point of any kind (a
//   bind mount keeps its device; FUSE and network file systems). Such an entry
//   is listed in its folder, flagged `mountPoint` when something is mounted
//   there, with the status of what is mounted (walk/FileStatus.h: read without
//   waiting on a server that stopped answering), and is entered only when the
//   visitor asks for it (Folder::enter); below it the walk then stays on that
//   mount. A root is entered whatever it is, a mount point too.
// - A folder whose device and inode are those of the folder being listed or of
//   one of its ancestors (only a bind mount entered on request can make such a
//   cycle) is flagged `closesCycle` and is not entered. The test costs the same
//   at any depth.
// - Every folder is reached however deep it lies and whatever the descriptor
//   limit: folders are opened one name at a time relative to an open folder,
//   never by a full path (which fails beyond PATH_MAX).
// - A folder that cannot be opened or listed (no permission, gone since its
//   parent was listed, a listing that breaks off part-way) is visited once with
//   `readable()` false and no entries: a partial listing never passes for a
//   short folder. Errors never stop a walk and are never reported otherwise.
// - Once the process-wide stop request is raised (walk/StopRequest.h), a walk
//   starts no further root and opens no further folder: `run` returns soon,
//   with whatever was visited until then.
//
// Roots are started one after another, in order: the next root is started when
// no folder of the walk is left waiting for a thread, by the first thread of
// the walk that runs out of folders (the caller for the first root). So onRoot
// marks the moment the work on a root begins (progress texts name the root
// being searched), while the threads that finish the last folders of one root
// overlap with the start of the next.
//
// Threads. All walks of the process share one pool of threads, sized to the
// processors the process may run on; concurrent walks do not add threads. It
// is started on first use and stopped by shutdownPool at the end of the
// process. `run` blocks its caller, which meanwhile lists folders of its own
// walk. So a walk started from a visitor (a package found by the large-file
// walk measured with FS::measure, say) always progresses even while every pool
// thread is busy, and nested walks cannot deadlock. The entries of a folder
// with thousands of them have their status read by several threads at once.
//
// Visitors are called from several threads at once, for different folders of
// the same walk: they must be thread-safe and must not throw. A folder is
// visited before any folder below it, but folders of different branches are
// visited in no fixed order. To report results in a deterministic order, tag
// them with a `Position` and sort: positions order like a sequential depth-first
// walk that follows every folder's listing order (a folder before its contents).
//
// Typical use:
//     TreeWalk walk;
//     std::atomic<std::int64_t> files{0};
//     walk.onFolder = [&](TreeWalk::Folder& folder) {
//         std::int64_t n = 0;
//         for (const TreeWalk::Entry& entry : folder.entries())
//             n += entry.type == DT_REG;
//         files += n;
//     };
//     walk.run({"/some/folder"});
class TreeWalk {
public:
    // Lexicographic order of positions is the order of a sequential pre-order
    // walk: the root's index among the roots, then, for each level, the index of
    // the entry in its folder's listing.
    using Position = std::vector<std::uint32_t>;

    // One entry of a folder's listing ("." and ".." left out).
    struct Entry {
        std::string_view name;
        // DT_REG, DT_DIR, DT_LNK, ...: from the entry's status when it was read,
        // else from the listing (DT_UNKNOWN when the file system does not tell).
        unsigned char type = DT_UNKNOWN;
        // The entry's own status (fstatat with AT_SYMLINK_NOFOLLOW). Null when it
        // was not asked for (statEntries false: then only folders and untyped
        // entries are read) or could not be read (gone, no permission).
        const struct stat* status = nullptr;
        // A folder that is the listed folder itself or one of its ancestors.
        bool closesCycle = false;
        // Something is mounted here (another file system, or a bind mount):
        // the status is that of the mounted root. Known only where the status
        // was read.
        bool mountPoint = false;
    };

    // The status of a root, given to onRoot before anything under it is read. A
    // root's own entry is in no listing: this is where a walk sees it.
    struct Root {
        std::size_t index = 0;           // among the roots passed to run
        std::string_view path;
        const struct stat* status = nullptr; // lstat (stat with followRootLinks) of the path; null when missing
        std::uint64_t mount = 0;             // the id of the mount that holds it (FileStatus::mount)
    };

    struct Node; // one folder of a running walk (internal)

    // One folder being visited; valid only during the onFolder call. Its listing
    // holds every entry, hidden ones included: filtering is the visitor's.
    class Folder {
    public:
        std::string_view path() const; // the root's path as given, then "/" and names
        std::string entryPath(std::size_t index) const;
        std::size_t rootIndex() const;
        int depth() const; // 0 for a root
        // The index, in its root's listing, of the entry this folder lies in (a
        // folder of depth 1 is that entry itself); 0 for a root. Costs the same
        // at any depth, unlike position().
        std::size_t rootEntry() const;
        // The folder's own status as listed in its parent (a root's: lstat).
        const struct stat& status() const;
        bool readable() const { return fd_ >= 0; }
        std::span<const Entry> entries() const { return entries_; }
        // The open folder, for *at calls relative to it during the visit
        // (faccessat of a marker file, openat of a small file). -1 when unreadable.
        int fd() const { return fd_; }
        Position position() const;
        Position position(std::size_t entryIndex) const;
        // 1 for the first folder the walk visits, 2 for the second, ...; the count
        // of folders visited so far, readable or not, across all threads.
        std::uint64_t ordinal() const { return ordinal_; }

        // Descend decisions. By default every entry that is a folder of this
        // folder's device and mount, read without error and not closing a
        // cycle is entered.
        void skip(std::size_t entryIndex);
        void skipAll();
        // Enters a mount point or a folder of another device too (a mounted
        // volume); never one that closes a cycle or whose status could not be read.
        void enter(std::size_t entryIndex);

    private:
        friend class TreeWalk;
        Folder() = default;
        const Node* node_ = nullptr;
        std::span<Entry> entries_;
        std::vector<char>* skipped_ = nullptr;
        int fd_ = -1;
        std::uint64_t ordinal_ = 0;
        mutable std::string path_; // built on first request
    };

    struct Counters {
        std::uint64_t folders = 0;    // visited, readable or not
        std::uint64_t unreadable = 0; // visited but not listed
        std::uint64_t entries = 0;    // listed entries
    };

    TreeWalk();
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // Read every entry's status while listing (the default). A walk that only
    // needs names and kinds turns it off and saves one system call per entry.
    bool statEntries = true;

    // Read each root through a symbolic link (stat, not lstat) and enter a root
    // that is a link to a folder; the paths below it keep the link's path. For
    // walks that start at folders the user named, which may be links.
    bool followRootLinks = false;

    // Let the shared pool's threads take part (the default): read the entries
    // of a large folder and walk folders of this walk. Off, the caller reads
    // and walks everything alone: for a walk that a file system which stops
    // answering may hold, so that it holds no thread but its caller's.
    bool sharesThreads = true;

    // Called once per root, in order, when the walk starts that root (not for
    // the roots left after a stop request): for the first on the thread that
    // calls run, then on any thread of the walk. Return false to leave a folder
    // root unentered. Never called concurrently with itself (each call ends
    // before the next root is started), but the last folders of earlier roots
    // may be visited meanwhile.
    std::function<bool(const Root&)> onRoot;
    // Called once per folder entered (the roots that are folders included),
    // before its subfolders are opened, concurrently from the pool and from the
    // caller. It may start walks of its own (they share the pool).
    std::function<void(Folder&)> onFolder;
    // Called after every progressEvery-th folder visit (not when 0), with the
    // folder's ordinal and path, from the thread that visited it.
    std::uint64_t progressEvery = 0;
    std::function<void(std::uint64_t ordinal, std::string_view path)> onProgress;

    // Walks the roots (native paths) and returns when every folder under them has
    // been visited, or soon after a stop request. One run per TreeWalk.
    void run(const std::vector<std::string>& roots);

    // Hard links: true the first time a file's (device, inode) is offered during
    // this walk within `scope`, false afterwards. One scope counts a file once in
    // the whole walk; a scope per root (the root's index) counts it once in each
    // root's tree. Safe from any thread.
    bool firstSighting(const struct stat& status, std::size_t scope = 0);

    Counters counters() const;

    // The number of threads of the shared pool (0 once it is shut down).
    static int poolSize();

    // Stops the shared pool's threads and joins them. For the end of the
    // process: after the stop request was raised and the owners of background
    // work have waited for it, before static objects are destroyed. Idempotent.
    // A thread busy on a walk first finishes the folders it holds (soon, after
    // the stop request), and folders still queued are left to the walks' own
    // callers. A walk run after it still completes: its caller lists every
    // folder alone, as it would with every pool thread busy.
    static void shutdownPool();

    // Caps how many folders stay open waiting for their subfolders to be opened
    // from them (process-wide); beyond it a folder is opened again when its
    // subfolders are, one name or ".." at a time from an open folder, each step
    // checked against the listed status. Negative restores the default, a
    // quarter of the descriptor limit in force when a walk starts.
    static void setOpenFolderBudgetForTesting(int budget);

    // Called after each block of a folder's listing has been read and before the
    // next is asked for, with the open folder and the number of blocks read; a
    // test makes the listing break off there. Null for none.
    using ListingHook = void (*)(int folderFd, std::size_t blocksRead);
    static void setListingHookForTesting(ListingHook hook);

    struct State; // a running walk's shared state (internal)

private:
    std::unique_ptr<State> d_;
};
