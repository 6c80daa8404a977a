#include "TreeWalk.h"

#include "DescriptorBudget.h"
#include "DirStream.h"
#include "FileStatus.h"
#include "StopRequest.h"
#include "UniqueFd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>

// Nodes are shared by the tasks of their subfolders and by the nodes below
// them (for paths, positions and the cycle test). They are counted by hand:
// releasing a deep chain goes up the chain in a loop, not by recursion, which
// could exhaust the stack.
struct TreeWalk::Node {
    Node* parent = nullptr; // holds one reference
    TreeWalk::State* owner = nullptr; // the walk that counts this node among its deep folders alive
    const Node* shallowEnd = nullptr; // this node or its nearest ancestor above shallowDepth
    std::atomic<int> references{1};
    // The root's path as given for a root, else the name in the parent: deep
    // trees would otherwise hold a full path per level.
    std::string name;
    struct stat status {};
    std::uint32_t index = 0; // in the parent's listing; the root's index for a root
    std::uint32_t rootIndex = 0;
    std::uint32_t rootEntry = 0; // the index of the root's entry this folder lies in; 0 for a root
    int depth = 0;
    // The folder stays open while its subfolders wait to be opened relative to
    // it, within the budget of open folders; the last of them to be opened
    // closes it. `unopened` counts those subfolders and any thread borrowing
    // the descriptor meanwhile (pin): while it is above 0 a descriptor set here
    // stays open, and one may be set (a folder opened again) by a pin holder.
    std::atomic<int> fd{-1};
    std::atomic<std::uint32_t> unopened{0};

    ~Node();
    void closeFolder();
    bool pin();
    void unpin();
    std::string path() const;
};

namespace {

void release(TreeWalk::Node* node)
{
    while (node && node->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        TreeWalk::Node* up = node->parent;
        delete node;
        node = up;
    }
}

// One counted reference to a node.
class NodeRef {
public:
    NodeRef() = default;
    static NodeRef adopt(TreeWalk::Node* node)
    {
        NodeRef ref;
        ref.node_ = node;
        return ref;
    }
    NodeRef(const NodeRef& other)
        : node_(other.node_)
    {
        if (node_)
            node_->references.fetch_add(1, std::memory_order_relaxed);
    }
    NodeRef(NodeRef&& other) noexcept
        : node_(std::exchange(other.node_, nullptr))
    {
    }
    NodeRef& operator=(NodeRef other) noexcept
    {
        std::swap(node_, other.node_);
        return *this;
    }
    ~NodeRef() { release(node_); }

    TreeWalk::Node* get() const { return node_; }
    TreeWalk::Node* operator->() const { return node_; }
    TreeWalk::Node* take() { return std::exchange(node_, nullptr); }

private:
    TreeWalk::Node* node_ = nullptr;
};

constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder opened only to open others relative to it.
constexpr int anchorOpenFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct EntryJob;

// A subfolder waiting to be opened and listed, a share of a large folder's
// entries to read (job set), or the start of the walk's next roots (nextRoots).
struct Task {
    NodeRef parent;
    std::string name;
    struct stat status; // as listed; checked again when the folder is opened by path
    std::uint32_t index = 0;
    std::shared_ptr<EntryJob> job;
    bool nextRoots = false;
};

std::string joined(std::string_view base, std::string_view name)
{
    std::string path;
    path.reserve(base.size() + name.size() + 1);
    path.append(base);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

int processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The pool shared by every walk of the process. The object itself is never
// destroyed (a walk may still run while static objects go); its threads are
// started on first use and stopped and joined by shutdown().
class Scheduler {
public:
    static Scheduler& instance()
    {
        static Scheduler* scheduler = new Scheduler();
        return *scheduler;
    }

    const int size = processorCount();
    std::mutex mutex;
    std::condition_variable work;
    std::deque<TreeWalk::State*> ready; // walks with queued folders, served in turn
    std::atomic<int> idle{0}; // written under the mutex
    std::atomic<int> openFolders{0};
    std::atomic<int> budget{DescriptorBudget::folders()};
    std::atomic<bool> budgetFixed{false}; // set by a test
    // Threads that serve walks: size until shutdown, then 0.
    std::atomic<int> helpers{size};

    void start()
    {
        if (!started_.load(std::memory_order_acquire))
            startThreads();
    }

    void shutdown()
    {
        const std::lock_guard life(lifecycle_);
        {
            const std::lock_guard lock(mutex);
            stopping_ = true;
            helpers.store(0, std::memory_order_relaxed);
        }
        // Set before the threads go, so that no later push starts new ones.
        started_.store(true, std::memory_order_release);
        work.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    std::mutex lifecycle_; // starting and stopping the threads
    std::atomic<bool> started_{false};
    bool stopping_ = false; // under mutex
    std::vector<std::thread> threads_;

    void startThreads()
    {
        const std::lock_guard life(lifecycle_);
        if (started_.load(std::memory_order_relaxed))
            return;
        threads_.reserve(std::size_t(size));
        for (int i = 0; i < size; ++i) {
            threads_.emplace_back([this] { loop(); });
            ::pthread_setname_np(threads_.back().native_handle(), "pulvo-walk");
        }
        started_.store(true, std::memory_order_release);
    }
    void loop();
};

struct LinkID {
    std::int32_t dev;
    std::uint64_t ino;
    std::size_t scope;
    bool operator==(const LinkID&) const = default;
};

struct LinkHash {
    static std::size_t mix(std::size_t h, std::uint64_t value)
    {
        return h ^ (std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
    std::size_t operator()(const LinkID& id) const noexcept
    {
        const std::size_t h = std::hash<std::uint32_t>{}(static_cast<std::uint32_t>(id.dev));
        return mix(mix(h, id.ino), id.scope);
    }
};

std::atomic<TreeWalk::ListingHook> listingHook{nullptr};

// A visitor's decision on an entry (Folder::skip, Folder::enter); 0 leaves it to the rules.
constexpr char skippedEntry = 1;
constexpr char enteredEntry = 2;

bool sameFile(int fd, const struct stat& expected)
{
    struct stat opened {};
    return ::fstat(fd, &opened) == 0 && opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino;
}

// One status record per entry of a folder, left uninitialised: only those read
// are used, and clearing a huge folder's records would cost the thread that
// lists it more than the threads that help it read them. Those of a folder
// with many thousands of entries take tens of megabytes: they are mapped on
// their own in huge pages where the system grants them, so that touching them
// costs a few page faults instead of one per 4 KB, and go back to the system
// as soon as they are released.
class StatusArray {
public:
    StatusArray() = default;
    ~StatusArray() { release(); }
    StatusArray(StatusArray&& other) noexcept
        : small_(std::move(other.small_)),
          mapped_(std::exchange(other.mapped_, nullptr)),
          mappedBytes_(std::exchange(other.mappedBytes_, 0)),
          records_(std::exchange(other.records_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    StatusArray& operator=(StatusArray&& other) noexcept
    {
        if (this != &other) {
            release();
            small_ = std::move(other.small_);
            mapped_ = std::exchange(other.mapped_, nullptr);
            mappedBytes_ = std::exchange(other.mappedBytes_, 0);
            records_ = std::exchange(other.records_, nullptr);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    StatusArray(const StatusArray&) = delete;
    StatusArray& operator=(const StatusArray&) = delete;

    std::size_t capacity() const { return capacity_; }
    struct stat& operator[](std::size_t index) const { return records_[index]; }

    // Room for at least `count` records; those held before are dropped.
    void reserve(std::size_t count)
    {
        if (count <= capacity_)
            return;
        const std::size_t wanted = std::max(count, capacity_ + capacity_ / 2);
        release();
        const std::size_t bytes = wanted * sizeof(struct stat);
        if (bytes >= hugePage) {
            // Room to start on a huge page boundary.
            const std::size_t length = bytes + hugePage;
            void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped != MAP_FAILED) {
                const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) & ~(hugePage - 1);
#ifdef MADV_HUGEPAGE
                ::madvise(reinterpret_cast<void*>(start), (bytes + hugePage - 1) & ~(hugePage - 1), MADV_HUGEPAGE);
#endif
                mapped_ = mapped;
                mappedBytes_ = length;
                records_ = reinterpret_cast<struct stat*>(start);
                capacity_ = wanted;
                return;
            }
        }
        small_.reset(new struct stat[wanted]);
        records_ = small_.get();
        capacity_ = wanted;
    }

private:
    static constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;

    void release()
    {
        if (mapped_)
            ::munmap(mapped_, mappedBytes_);
        mapped_ = nullptr;
        mappedBytes_ = 0;
        small_.reset();
        records_ = nullptr;
        capacity_ = 0;
    }

    std::unique_ptr<struct stat[]> small_;
    void* mapped_ = nullptr;
    std::size_t mappedBytes_ = 0;
    struct stat* records_ = nullptr;
    std::size_t capacity_ = 0;
};

// Per-thread listing buffers, reused from folder to folder. A stack, because a
// visitor may start a nested walk whose folders this thread then lists while
// the outer folder's buffers are still in use.
struct Buffers {
    std::vector<char> listing;
    std::string names;
    std::vector<std::uint32_t> offsets;
    std::vector<unsigned char> types;
    StatusArray stats;
    std::vector<TreeWalk::Entry> entries;
    std::vector<char> skipped;
};

thread_local std::vector<std::unique_ptr<Buffers>> bufferStack;
thread_local std::size_t buffersInUse = 0;

class BufferLease {
public:
    BufferLease()
    {
        if (buffersInUse == bufferStack.size())
            bufferStack.push_back(std::make_unique<Buffers>());
        buffers = bufferStack[buffersInUse++].get();
    }
    ~BufferLease()
    {
        --buffersInUse;
        // Do not keep the memory of one huge folder for the life of the thread.
        if (buffers->stats.capacity() > 65536)
            *buffers = Buffers();
    }
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;
    Buffers* buffers;
};

// The entries of one listed folder, their status read on request.
struct Listing {
    int fd = -1;
    Buffers* buffers = nullptr;
    const TreeWalk::Node* node = nullptr;
    TreeWalk::State* state = nullptr;
    bool statAll = true;
    std::size_t count = 0;

    void read(std::size_t from, std::size_t to) const;
};

// A folder with many thousands of entries would keep one thread reading their
// status long after the others have run out of work: its entries are read in
// slices by every thread that comes by, the folder's own thread included.
struct EntryJob {
    static constexpr std::size_t slice = 256;
    Listing listing;
    std::atomic<std::size_t> next{0};
    std::atomic<int> active{0};

    void work()
    {
        active.fetch_add(1);
        for (;;) {
            const std::size_t from = next.fetch_add(slice);
            if (from >= listing.count)
                break;
            listing.read(from, std::min(from + slice, listing.count));
        }
        active.fetch_sub(1);
    }
};

}

struct TreeWalk::State {
    TreeWalk* walk = nullptr;
    // Guarded by the scheduler's mutex (the atomics are written under it and
    // may be read without it).
    std::vector<Task> queue;         // folders shared with other threads
    std::atomic<std::size_t> queued{0}; // queue.size()
    bool listed = false;             // in Scheduler::ready
    std::size_t pending = 0;         // queued folders plus threads working on the walk
    std::atomic<bool> callerWaiting{false};
    std::condition_variable changed;

    const std::vector<std::string>* roots = nullptr;
    std::size_t nextRoot = 0; // used by one thread at a time: the one running the roots task
    std::atomic<std::uint64_t> folders{0};
    std::atomic<std::uint64_t> unreadable{0};
    std::atomic<std::uint64_t> entries{0};

    static constexpr std::size_t shardCount = 16;
    struct Shard {
        std::mutex mutex;
        std::unordered_set<LinkID, LinkHash> ids;
    };
    std::array<Shard, shardCount> links;

    // A folder closes a cycle only when it is one of its ancestors. Those of
    // the first levels, where nearly every tree has all its folders, are
    // compared one by one; the deeper ones are all alive and kept here, by
    // (device, inode) with scope 0, so one look-up settles them, and the whole
    // chain is walked only when a deep folder of that identity is alive
    // somewhere (a folder a bind mount shows in two places, or a real cycle).
    // So the test costs the same at any depth.
    static constexpr int shallowDepth = 32;
    static constexpr std::size_t liveShardCount = 64;
    struct LiveShard {
        std::mutex mutex;
        std::unordered_map<LinkID, std::uint32_t, LinkHash> counts;
    };
    std::array<LiveShard, liveShardCount> live;

    // The folder a thread of the walk visited last, still open: a folder whose
    // descriptor was not kept is reached again from there by "..", which costs
    // one step per level however deep the tree is.
    struct Cursor {
        NodeRef node;
        UniqueFd fd;
    };

    NodeRef makeNode(NodeRef parent, std::string name, const struct stat& status, std::uint32_t index);
    void retire(const struct stat& status);
    bool alive(const struct stat& status);
    bool closesCycle(const Node* node, const struct stat& status);

    void startRoots();
    void startRoot(std::size_t index, const std::string& path, std::vector<Task>& children);
    void visit(const NodeRef& node, UniqueFd& fd, std::vector<Task>& children);
    UniqueFd openTask(const Task& task, Cursor& cursor);
    UniqueFd reopen(Node& target, Cursor& cursor);
    void runChain(Task task);
    bool hungry() const;
    void push(std::vector<Task>& tasks, bool rootsLeft = false);
    Task popOwn();
    void finishOne();
};

TreeWalk::Node::~Node()
{
    closeFolder();
    if (owner)
        owner->retire(status);
}

std::string TreeWalk::Node::path() const
{
    std::vector<const Node*> chain;
    for (const Node* node = this; node; node = node->parent)
        chain.push_back(node);
    std::string result = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        if (result.empty() || result.back() != '/')
            result.push_back('/');
        result.append((*it)->name);
    }
    return result;
}

void TreeWalk::Node::closeFolder()
{
    const int old = fd.exchange(-1, std::memory_order_acq_rel);
    if (old >= 0) {
        ::close(old);
        Scheduler::instance().openFolders.fetch_sub(1, std::memory_order_relaxed);
    }
}

bool TreeWalk::Node::pin()
{
    std::uint32_t count = unopened.load(std::memory_order_relaxed);
    while (count > 0) {
        if (unopened.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void TreeWalk::Node::unpin()
{
    if (unopened.fetch_sub(1, std::memory_order_acq_rel) == 1)
        closeFolder();
}

NodeRef TreeWalk::State::makeNode(NodeRef parent, std::string name, const struct stat& status,
                                            std::uint32_t index)
{
    NodeRef node = NodeRef::adopt(new Node());
    node->name = std::move(name);
    node->status = status;
    node->index = index;
    if (parent.get()) {
        node->rootIndex = parent->rootIndex;
        node->depth = parent->depth + 1;
        node->rootEntry = parent->depth == 0 ? index : parent->rootEntry;
    } else {
        node->rootIndex = index;
    }
    node->parent = parent.take();
    if (node->depth < shallowDepth) {
        node->shallowEnd = node.get();
        return node;
    }
    node->shallowEnd = node->parent->shallowEnd;
    const LinkID id{static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), 0};
    LiveShard& shard = live[LinkHash{}(id) % liveShardCount];
    {
        const std::lock_guard lock(shard.mutex);
        ++shard.counts[id];
    }
    node->owner = this;
    return node;
}

void TreeWalk::State::retire(const struct stat& status)
{
    const LinkID id{static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), 0};
    LiveShard& shard = live[LinkHash{}(id) % liveShardCount];
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.counts.find(id);
    if (found != shard.counts.end() && --found->second == 0)
        shard.counts.erase(found);
}

bool TreeWalk::State::alive(const struct stat& status)
{
    const LinkID id{static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), 0};
    LiveShard& shard = live[LinkHash{}(id) % liveShardCount];
    const std::lock_guard lock(shard.mutex);
    return shard.counts.contains(id);
}

bool TreeWalk::State::closesCycle(const Node* node, const struct stat& status)
{
    if (node->depth < shallowDepth || !alive(status))
        node = node->shallowEnd;
    for (; node; node = node->parent) {
        if (node->status.st_dev == status.st_dev && node->status.st_ino == status.st_ino)
            return true;
    }
    return false;
}

// Opens a folder whose descriptor was not kept (over the budget), by one name
// or ".." at a time, each step checked to be the folder that was listed, and
// never by a full path: up from the thread's last folder when that lies below
// it, else down from the nearest ancestor that is open, else from the root's
// path. So neither the depth of the tree nor the descriptor limit loses a
// folder. Gives a descriptor to open entries relative to, or none when the
// folder is no longer where it was listed.
UniqueFd TreeWalk::State::reopen(Node& target, Cursor& cursor)
{
    if (cursor.fd) {
        const Node* below = cursor.node.get();
        while (below && below->depth > target.depth)
            below = below->parent;
        if (below == &target) {
            UniqueFd current = std::move(cursor.fd);
            const NodeRef from = std::move(cursor.node);
            cursor.node = NodeRef();
            bool reached = true;
            for (const Node* at = from.get(); at != &target; at = at->parent) {
                UniqueFd up(::openat(current.get(), "..", anchorOpenFlags));
                if (!up || !sameFile(up.get(), at->parent->status)) {
                    reached = false; // a bind mount's root: its ".." is elsewhere
                    break;
                }
                current = std::move(up);
            }
            if (reached)
                return current;
        }
    }

    // The folders from the target up to (not including) an open ancestor.
    std::vector<Node*> chain;
    Node* base = nullptr;
    for (Node* node = &target;; node = node->parent) {
        if (node != &target && node->fd.load(std::memory_order_acquire) >= 0 && node->pin()) {
            if (node->fd.load(std::memory_order_acquire) >= 0) {
                base = node;
                break;
            }
            node->unpin();
        }
        chain.push_back(node);
        if (!node->parent)
            break;
    }
    UniqueFd current;
    if (base) {
        current.reset(::openat(base->fd.load(std::memory_order_acquire), chain.back()->name.c_str(), anchorOpenFlags));
    } else {
        // The root, by the path the walk was given, as it was first opened.
        const int flags = walk->followRootLinks ? anchorOpenFlags & ~O_NOFOLLOW : anchorOpenFlags;
        current.reset(::open(chain.back()->name.c_str(), flags));
    }
    if (base)
        base->unpin();
    if (!current || !sameFile(current.get(), chain.back()->status))
        return {};
    chain.pop_back();
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        UniqueFd next(::openat(current.get(), (*node)->name.c_str(), anchorOpenFlags));
        if (!next || !sameFile(next.get(), (*node)->status))
            return {};
        current = std::move(next);
    }
    return current;
}

// Opens a queued subfolder relative to its parent, which is opened again
// first when its descriptor was not kept.
UniqueFd TreeWalk::State::openTask(const Task& task, Cursor& cursor)
{
    Node& parent = *task.parent.get();
    int at = parent.fd.load(std::memory_order_acquire);
    UniqueFd reopened;
    if (at < 0) {
        reopened = reopen(parent, cursor);
        at = reopened.get();
        // Kept for the parent's other subfolders, when the budget allows.
        Scheduler& scheduler = Scheduler::instance();
        if (reopened && parent.unopened.load(std::memory_order_relaxed) > 1) {
            int none = -1;
            if (scheduler.openFolders.fetch_add(1, std::memory_order_relaxed)
                    < scheduler.budget.load(std::memory_order_relaxed)
                && parent.fd.compare_exchange_strong(none, at, std::memory_order_acq_rel))
                (void)reopened.release();
            else
                scheduler.openFolders.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    UniqueFd fd;
    if (at >= 0)
        fd.reset(::openat(at, task.name.c_str(), folderOpenFlags));
    // This task's hold on the parent: the last one closes it.
    parent.unpin();
    return fd;
}

namespace {

void addName(Buffers& b, const char* name, unsigned char type)
{
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        return;
    b.offsets.push_back(std::uint32_t(b.names.size()));
    b.names.append(name, std::strlen(name) + 1);
    b.types.push_back(type);
}

// Reads the names and listed kinds of an open folder into the buffers. False
// unless the whole listing was read: one that breaks off after some blocks (an
// I/O error, the folder removed meanwhile) is a failure, not a shorter folder.
bool readListing(int fd, Buffers& b)
{
    b.names.clear();
    b.offsets.clear();
    b.types.clear();
#if defined(__linux__)
    // Straight from the kernel: a directory stream would cost two more system
    // calls per folder to set up.
    b.listing.resize(32768);
    for (std::size_t blocks = 1;; ++blocks) {
        const ssize_t got = ::getdents64(fd, b.listing.data(), b.listing.size());
        if (got <= 0)
            return got == 0;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(b.listing.data() + at);
            addName(b, entry->d_name, entry->d_type);
            at += entry->d_reclen;
        }
        if (const TreeWalk::ListingHook hook = listingHook.load(std::memory_order_acquire))
            hook(fd, blocks);
    }
#else
    DirStream stream = DirStream::fromFolder(fd);
    if (!stream)
        return false;
    while (const dirent* entry = stream.next())
        addName(b, entry->d_name, entry->d_type);
    return !stream.failed();
#endif
}

}

void Listing::read(std::size_t from, std::size_t to) const
{
    Buffers& b = *buffers;
    for (std::size_t i = from; i < to; ++i) {
        const char* name = b.names.data() + b.offsets[i];
        const std::size_t end = i + 1 < count ? b.offsets[i + 1] : b.names.size();
        TreeWalk::Entry& e = b.entries[i];
        e.name = std::string_view(name, end - b.offsets[i] - 1);
        e.type = b.types[i];
        e.status = nullptr;
        e.closesCycle = false;
        e.mountPoint = false;
        if (!statAll && e.type != DT_DIR && e.type != DT_UNKNOWN)
            continue;
        struct stat& st = b.stats[i];
        if (!FileStatus::readStatx(fd, name, false, st, e.mountPoint))
            continue;
        e.status = &st;
        e.type = IFTODT(st.st_mode);
        if (S_ISDIR(st.st_mode))
            e.closesCycle = state->closesCycle(node, st);
    }
}

// Lists the folder and visits it. Its descriptor goes to the node when the
// folder has subfolders to open and the budget allows; otherwise it is left
// in `fd` for the caller.
void TreeWalk::State::visit(const NodeRef& node, UniqueFd& fd, std::vector<Task>& children)
{
    BufferLease lease;
    Buffers& b = *lease.buffers;
    if (fd && !readListing(fd.get(), b))
        fd.reset();

    std::size_t count = 0;
    if (fd) {
        count = b.offsets.size();
        b.stats.reserve(count);
        b.entries.resize(count);
        b.skipped.assign(count, 0);
        const Listing listing{fd.get(), &b, node.get(), this, walk->statEntries, count};
        const std::size_t helpers = std::min<std::size_t>(
            std::size_t(Scheduler::instance().helpers.load(std::memory_order_relaxed)), count / EntryJob::slice);
        if (count >= 8 * EntryJob::slice && helpers > 0 && walk->sharesThreads) {
            auto job = std::make_shared<EntryJob>();
            job->listing = listing;
            std::vector<Task> shares(helpers);
            for (Task& share : shares)
                share.job = job;
            push(shares);
            job->work();
            // Threads that came later find nothing left and touch no buffer;
            // wait only for those still reading a slice.
            while (job->active.load() > 0)
                std::this_thread::yield();
        } else {
            listing.read(0, count);
        }
    } else {
        b.entries.clear();
        b.skipped.clear();
    }

    Folder folder;
    folder.node_ = node.get();
    folder.entries_ = std::span<Entry>(b.entries.data(), count);
    folder.skipped_ = &b.skipped;
    folder.fd_ = fd.get();
    folder.ordinal_ = folders.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!fd)
        unreadable.fetch_add(1, std::memory_order_relaxed);
    entries.fetch_add(count, std::memory_order_relaxed);
    if (walk->onFolder)
        walk->onFolder(folder);
    if (walk->progressEvery && walk->onProgress && folder.ordinal_ % walk->progressEvery == 0)
        walk->onProgress(folder.ordinal_, folder.path());
    if (!fd)
        return;

    const dev_t device = node->status.st_dev;
    const std::size_t first = children.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = b.entries[i];
        if (b.skipped[i] == skippedEntry || !e.status || !S_ISDIR(e.status->st_mode) || e.closesCycle
            || ((e.status->st_dev != device || e.mountPoint) && b.skipped[i] != enteredEntry))
            continue;
        children.push_back(Task{node, std::string(e.name), *e.status, std::uint32_t(i), nullptr});
    }
    const std::size_t added = children.size() - first;
    if (added == 0)
        return;
    node->unopened.store(std::uint32_t(added), std::memory_order_relaxed);
    Scheduler& scheduler = Scheduler::instance();
    if (scheduler.openFolders.fetch_add(1, std::memory_order_relaxed) < scheduler.budget.load(std::memory_order_relaxed))
        node->fd.store(fd.release(), std::memory_order_release);
    else
        scheduler.openFolders.fetch_sub(1, std::memory_order_relaxed);
}

// Works on one folder and then, depth first, on the folders below it. Other
// threads get part of this work only when they run out of their own: a shared
// queue fed with every subfolder would make all threads fight for its lock.
void TreeWalk::State::runChain(Task task)
{
    if (task.job) {
        task.job->work();
        return;
    }
    if (task.nextRoots) {
        startRoots();
        return;
    }
    std::vector<Task> local;
    Cursor cursor;
    for (;;) {
        // After a stop request the folders still held are dropped unopened.
        if (StopRequest::raised())
            return;
        UniqueFd fd = openTask(task, cursor);
        const NodeRef node = makeNode(std::move(task.parent), std::move(task.name), task.status, task.index);
        visit(node, fd, local);
        if (fd)
            cursor = Cursor{node, std::move(fd)};
        if (local.empty())
            return;
        if (local.size() > 1 && hungry()) {
            // The oldest half: the folders nearest the top, with the most below
            // them. Only those whose parent is open go: another thread opens
            // them at once, while the others are reached from this thread's
            // last folder, in a few steps.
            const std::size_t half = local.size() / 2;
            std::vector<Task> shared;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < half; ++i) {
                if (local[i].parent->fd.load(std::memory_order_relaxed) >= 0) {
                    shared.push_back(std::move(local[i]));
                } else {
                    if (kept != i)
                        local[kept] = std::move(local[i]);
                    ++kept;
                }
            }
            local.erase(local.begin() + std::ptrdiff_t(kept), local.begin() + std::ptrdiff_t(half));
            if (!shared.empty())
                push(shared);
        }
        task = std::move(local.back());
        local.pop_back();
    }
}

// A thread could take part in this walk but has nothing to do.
bool TreeWalk::State::hungry() const
{
    return walk->sharesThreads && queued.load(std::memory_order_relaxed) == 0
        && (Scheduler::instance().idle.load(std::memory_order_relaxed) > 0
            || callerWaiting.load(std::memory_order_relaxed));
}

// Called only by a thread that takes part in the walk, so the state outlives it.
// With rootsLeft, the start of the next roots is queued too, behind every
// folder: threads take folders from the back, so it is taken only when no
// folder of the walk is left waiting.
void TreeWalk::State::push(std::vector<Task>& tasks, bool rootsLeft)
{
    Scheduler& scheduler = Scheduler::instance();
    scheduler.start();
    std::size_t wake = 0;
    bool wakeCaller = false;
    {
        std::lock_guard lock(scheduler.mutex);
        if (rootsLeft) {
            Task next;
            next.nextRoots = true;
            queue.insert(queue.begin(), std::move(next));
        }
        for (Task& task : tasks)
            queue.push_back(std::move(task));
        queued.store(queue.size(), std::memory_order_relaxed);
        const std::size_t added = tasks.size() + (rootsLeft ? 1 : 0);
        pending += added;
        // A walk that shares no threads keeps its folders for its caller.
        if (!listed && walk->sharesThreads) {
            listed = true;
            scheduler.ready.push_back(this);
        }
        if (walk->sharesThreads)
            wake = std::min<std::size_t>(added, std::size_t(scheduler.idle.load(std::memory_order_relaxed)));
        wakeCaller = callerWaiting.load(std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < wake; ++i)
        scheduler.work.notify_one();
    if (wakeCaller)
        changed.notify_one();
}

// With the scheduler's mutex held.
Task TreeWalk::State::popOwn()
{
    Task task = std::move(queue.back());
    queue.pop_back();
    queued.store(queue.size(), std::memory_order_relaxed);
    if (queue.empty() && listed) {
        listed = false;
        auto& ready = Scheduler::instance().ready;
        ready.erase(std::find(ready.begin(), ready.end(), this));
    }
    return task;
}

// With the scheduler's mutex held. The walk's caller may destroy this state as
// soon as the mutex is released after pending reached zero.
void TreeWalk::State::finishOne()
{
    if (--pending == 0 && callerWaiting.load(std::memory_order_relaxed))
        changed.notify_one();
}

void Scheduler::loop()
{
    std::unique_lock lock(mutex);
    for (;;) {
        while (ready.empty() && !stopping_) {
            idle.fetch_add(1, std::memory_order_relaxed);
            work.wait(lock);
            idle.fetch_sub(1, std::memory_order_relaxed);
        }
        if (stopping_)
            return; // what is still queued is listed by the walks' callers
        TreeWalk::State* state = ready.front();
        ready.pop_front();
        Task task = std::move(state->queue.back());
        state->queue.pop_back();
        state->queued.store(state->queue.size(), std::memory_order_relaxed);
        if (state->queue.empty())
            state->listed = false;
        else
            ready.push_back(state);
        lock.unlock();
        state->runChain(std::move(task));
        lock.lock();
        state->finishOne();
    }
}

TreeWalk::TreeWalk()
    : d_(std::make_unique<State>())
{
    d_->walk = this;
}

TreeWalk::~TreeWalk() = default;

// Starts roots, in order, until one of them gives folders to walk; the rest
// wait in the queue until no folder does. The caller starts the first ones,
// then whichever thread of the walk runs out of folders first.
void TreeWalk::State::startRoots()
{
    std::vector<Task> children;
    while (children.empty() && nextRoot < roots->size() && !StopRequest::raised()) {
        startRoot(nextRoot, (*roots)[nextRoot], children);
        ++nextRoot;
    }
    const bool rootsLeft = nextRoot < roots->size() && !StopRequest::raised();
    if (!children.empty() || rootsLeft)
        push(children, rootsLeft);
}

void TreeWalk::State::startRoot(std::size_t index, const std::string& path, std::vector<Task>& children)
{
    FileStatus own;
    const bool found = !path.empty() && FileStatus::read(AT_FDCWD, path.c_str(), walk->followRootLinks, own);
    const struct stat& status = own.st;
    const bool enter = walk->onRoot
        ? walk->onRoot(Root{index, path, found ? &status : nullptr, found ? own.mount : 0})
        : true;
    if (!found || !enter || !S_ISDIR(status.st_mode))
        return;
    const NodeRef node = makeNode(NodeRef(), path, status, std::uint32_t(index));
    const int flags = walk->followRootLinks ? folderOpenFlags & ~O_NOFOLLOW : folderOpenFlags;
    UniqueFd fd(::open(path.c_str(), flags));
    if (fd && !sameFile(fd.get(), status))
        fd.reset();
    visit(node, fd, children);
}

void TreeWalk::run(const std::vector<std::string>& roots)
{
    State& s = *d_;
    s.roots = &roots;
    // The limit may have changed since the last walk.
    Scheduler& pool = Scheduler::instance();
    if (!pool.budgetFixed.load(std::memory_order_relaxed))
        pool.budget.store(DescriptorBudget::folders(), std::memory_order_relaxed);
    s.startRoots();

    Scheduler& scheduler = Scheduler::instance();
    std::unique_lock lock(scheduler.mutex);
    while (s.pending > 0) {
        if (!s.queue.empty()) {
            Task task = s.popOwn();
            lock.unlock();
            s.runChain(std::move(task));
            lock.lock();
            s.finishOne();
        } else {
            s.callerWaiting.store(true, std::memory_order_relaxed);
            s.changed.wait(lock);
            s.callerWaiting.store(false, std::memory_order_relaxed);
        }
    }
}

bool TreeWalk::firstSighting(const struct stat& status, std::size_t scope)
{
    const LinkID id{static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), scope};
    State::Shard& shard = d_->links[LinkHash{}(id) % State::shardCount];
    std::lock_guard lock(shard.mutex);
    return shard.ids.insert(id).second;
}

TreeWalk::Counters TreeWalk::counters() const
{
    return {d_->folders.load(), d_->unreadable.load(), d_->entries.load()};
}

int TreeWalk::poolSize()
{
    return Scheduler::instance().helpers.load(std::memory_order_relaxed);
}

void TreeWalk::shutdownPool()
{
    Scheduler::instance().shutdown();
}

void TreeWalk::setListingHookForTesting(ListingHook hook)
{
    listingHook.store(hook, std::memory_order_release);
}

std::string_view TreeWalk::Folder::path() const
{
    if (path_.empty())
        path_ = node_->path();
    return path_;
}

std::string TreeWalk::Folder::entryPath(std::size_t index) const
{
    return joined(path(), entries_[index].name);
}

std::size_t TreeWalk::Folder::rootIndex() const
{
    return node_->rootIndex;
}

int TreeWalk::Folder::depth() const
{
    return node_->depth;
}

std::size_t TreeWalk::Folder::rootEntry() const
{
    return node_->rootEntry;
}

const struct stat& TreeWalk::Folder::status() const
{
    return node_->status;
}

TreeWalk::Position TreeWalk::Folder::position() const
{
    Position position(std::size_t(node_->depth) + 1);
    std::size_t level = position.size();
    for (const Node* node = node_; node; node = node->parent)
        position[--level] = node->index;
    return position;
}

TreeWalk::Position TreeWalk::Folder::position(std::size_t entryIndex) const
{
    Position result = position();
    result.push_back(std::uint32_t(entryIndex));
    return result;
}

void TreeWalk::Folder::skip(std::size_t entryIndex)
{
    if (entryIndex < skipped_->size())
        (*skipped_)[entryIndex] = skippedEntry;
}

void TreeWalk::Folder::skipAll()
{
    std::fill(skipped_->begin(), skipped_->end(), skippedEntry);
}

void TreeWalk::Folder::enter(std::size_t entryIndex)
{
    if (entryIndex < skipped_->size())
        (*skipped_)[entryIndex] = enteredEntry;
}

void TreeWalk::setOpenFolderBudgetForTesting(int budget)
{
    Scheduler& scheduler = Scheduler::instance();
    scheduler.budgetFixed = budget >= 0;
    scheduler.budget = budget < 0 ? DescriptorBudget::folders() : budget;
}
