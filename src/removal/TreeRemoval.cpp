#include "TreeRemoval.h"

#include "platform/FileFlags.h"
#include "walk/DescriptorBudget.h"
#include "walk/DirStream.h"
#include "walk/FileStatus.h"
#include "walk/MountSafe.h"
#include "walk/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

std::atomic<TreeRemoval::Testing::ClimbHook> climbHook{nullptr};

enum class RemovalWalk {
    removing, // entries go, each folder once it is empty
    widening, // folders are opened up before what they hold is reached
};

// One folder on the way down: where it lies, which folder it is, what it
// holds, and how far the walk has gone through it.
struct RemovalFrame {
    QByteArray name; // in the folder above
    dev_t device = 0;
    ino_t inode = 0;
    bool locked = false; // its immutable or append-only flag was set when entered
    UniqueFd fd;         // invalid while closed for the budget
    std::vector<QByteArray> names;
    std::size_t next = 0;
};

using Cause = RemovalFailure::Cause;

class RemovalWalker {
public:
    RemovalWalker(int rootFd, const FileStatus& holder, bool onBtrfs, RemovalWalk walk)
        : root_(rootFd), holder_(holder), onBtrfs_(onBtrfs), walk_(walk), budget_(DescriptorBudget::folders())
    {
    }

    std::optional<RemovalFailure> run(const QByteArray& name)
    {
        visit(root_, name);
        while (!stack_.empty()) {
            RemovalFrame& top = stack_.back();
            if (top.next < top.names.size()) {
                const QByteArray child = top.names[top.next++];
                visit(top.fd.get(), child);
                continue;
            }
            const int above = stack_.size() >= 2 ? reach(stack_.size() - 2) : root_;
            if (above < 0) {
                // The way back up is no longer the way down: nothing more is touched.
                note(EAGAIN, Cause::changed, framePath(stack_.size() - 1));
                break;
            }
            const QByteArray folder = std::move(top.name);
            const bool locked = top.locked;
            release(stack_.size() - 1);
            stack_.pop_back();
            if (removing() && ::unlinkat(above, folder.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(errno, errno == EPERM && locked ? Cause::locked : Cause::system, below(folder));
        }
        return failure_;
    }

private:
    int root_;
    FileStatus holder_; // the folder holding the removed entry
    bool onBtrfs_;
    RemovalWalk walk_;
    int budget_;
    std::vector<RemovalFrame> stack_;
    int open_ = 0;       // frames holding a descriptor
    std::size_t shut_ = 0; // frames below this index hold none
    std::optional<RemovalFailure> failure_;

    bool removing() const { return walk_ == RemovalWalk::removing; }

    void note(int error, Cause cause, const QByteArray& where)
    {
        if (!failure_)
            failure_ = RemovalFailure{error ? error : EIO, cause, where};
    }

    // The path, relative to the removed entry, of the entry `name` of the
    // deepest folder on the stack (the removed entry itself when the stack is empty).
    QByteArray below(const QByteArray& name) const
    {
        if (stack_.empty())
            return {};
        QByteArray path;
        for (std::size_t i = 1; i < stack_.size(); ++i)
            path += stack_[i].name + '/';
        return path + name;
    }
    // The path, relative to the removed entry, of the frame at `index`.
    QByteArray framePath(std::size_t index) const
    {
        QByteArray path;
        for (std::size_t i = 1; i <= index && i < stack_.size(); ++i)
            path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + stack_[i].name;
        return path;
    }

    void release(std::size_t index)
    {
        if (stack_[index].fd) {
            stack_[index].fd.reset();
            --open_;
        }
    }

    void unlinkEntry(int folderFd, const QByteArray& name, const FileStatus& status)
    {
        if (::unlinkat(folderFd, name.constData(), 0) == 0 || errno == ENOENT)
            return;
        note(errno, errno == EPERM && status.locked ? Cause::locked : Cause::system, below(name));
    }

    // One entry of the open folder: removed, or opened up; a folder is
    // entered, unless it lies beyond a mount.
    void visit(int folderFd, const QByteArray& name)
    {
        FileStatus status;
        if (!FileStatus::read(folderFd, name.constData(), false, status)) {
            if (errno != ENOENT && removing())
                note(errno, Cause::system, below(name));
            return;
        }
        if (S_ISLNK(status.st.st_mode)) {
            if (removing())
                unlinkEntry(folderFd, name, status);
            return;
        }
        // What is mounted here belongs elsewhere: never entered, changed or removed.
        if (status.mountedIn(holder_)) {
            if (removing()) {
                if (status.mountRoot)
                    note(EBUSY, Cause::mounted, below(name));
                else
                    note(EXDEV, onBtrfs_ && S_ISDIR(status.st.st_mode) ? Cause::subvolume : Cause::otherFileSystem,
                         below(name));
            }
            return;
        }
        if (!S_ISDIR(status.st.st_mode)) {
            if (removing())
                unlinkEntry(folderFd, name, status);
            return;
        }
        if (!removing())
            widenFolder(folderFd, name, status.st);
        enter(folderFd, name, status);
    }

    void enter(int folderFd, const QByteArray& name, const FileStatus& seen)
    {
        UniqueFd fd(MountSafe::open(folderFd, name.constData(), O_RDONLY | O_DIRECTORY));
        if (!fd) {
            const int openError = errno;
            // An empty folder that cannot be opened can still be removed.
            if (removing() && ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(openError, openError == EXDEV ? Cause::mounted : Cause::system, below(name));
            return;
        }
        FileStatus own;
        if (!FileStatus::read(fd.get(), "", false, own)) {
            if (removing())
                note(errno, Cause::system, below(name));
            return;
        }
        if (own.st.st_dev != seen.st.st_dev || own.st.st_ino != seen.st.st_ino || own.mountedIn(holder_)) {
            // Replaced or mounted over between the look and the open.
            if (removing())
                note(own.mountRoot ? EBUSY : EAGAIN, own.mountRoot ? Cause::mounted : Cause::changed, below(name));
            return;
        }
        int listError = 0;
        std::optional<std::vector<QByteArray>> names = TreeRemoval::entryNames(fd.get(), listError);
        if (!names && removing())
            note(listError, Cause::system, below(name));
        RemovalFrame frame;
        frame.name = name;
        frame.device = own.st.st_dev;
        frame.inode = own.st.st_ino;
        frame.locked = own.locked;
        frame.fd = std::move(fd);
        if (names)
            frame.names = std::move(*names);
        stack_.push_back(std::move(frame));
        // The deepest folders stay open; the shallowest open one is closed.
        if (++open_ > budget_ && shut_ + 1 < stack_.size())
            release(shut_++);
    }

    // The descriptor of the frame at `index`, opened again from the frame
    // below it when it was closed for the budget (the frames below it are
    // open, the ones above it closed); -1 when the folder reached is not the
    // one left.
    int reach(std::size_t index)
    {
        RemovalFrame& frame = stack_[index];
        if (frame.fd)
            return frame.fd.get();
        if (const TreeRemoval::Testing::ClimbHook hook = climbHook.load())
            hook(index);
        const auto isFrame = [this](int fd, std::size_t at) {
            FileStatus st;
            return fd >= 0 && FileStatus::read(fd, "", false, st) && st.st.st_dev == stack_[at].device
                && st.st.st_ino == stack_[at].inode;
        };
        UniqueFd up(::openat(stack_[index + 1].fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!isFrame(up.get(), index)) {
            // Moved meanwhile: down again from where the walk began, each step checked.
            up.reset(::fcntl(root_, F_DUPFD_CLOEXEC, 0));
            for (std::size_t step = 0; step <= index && up; ++step) {
                up.reset(MountSafe::open(up.get(), stack_[step].name.constData(), O_PATH | O_DIRECTORY));
                if (!isFrame(up.get(), step))
                    return -1;
            }
            if (!up)
                return -1;
        }
        frame.fd = std::move(up);
        ++open_;
        shut_ = index;
        return frame.fd.get();
    }

    // Adds the owner's rights to one folder and clears its immutable flag,
    // only while it is still the folder looked at.
    static void widenFolder(int folderFd, const QByteArray& name, const struct stat& st)
    {
        const mode_t wanted = (st.st_mode & 07777) | S_IRWXU;
        const auto isSeen = [&st](int fd) {
            FileStatus own;
            return FileStatus::read(fd, "", false, own) && own.st.st_dev == st.st_dev && own.st.st_ino == st.st_ino;
        };
        const UniqueFd fd(MountSafe::open(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK));
        if (fd) {
            if (!isSeen(fd.get()))
                return; // replaced between the look and the open
            FileFlags::clearImmutable(fd.get());
            if ((st.st_mode & 07777) != wanted)
                ::fchmod(fd.get(), wanted);
            return;
        }
        // Not openable for reading (no read right): opened as a place only,
        // and changed through that very folder, never by its name again,
        // which might name something else by then.
        const UniqueFd place(MountSafe::open(folderFd, name.constData(), O_PATH | O_DIRECTORY));
        if (place && isSeen(place.get()) && (st.st_mode & 07777) != wanted)
            ::chmod(("/proc/self/fd/" + std::to_string(place.get())).c_str(), wanted);
    }
};

std::optional<RemovalFailure> removalWalkFrom(int folderFd, const QByteArray& name, RemovalWalk walk)
{
    FileStatus holder;
    if (!FileStatus::read(folderFd, "", false, holder))
        return RemovalFailure{errno, Cause::system, {}};
    struct statfs fs;
    const bool onBtrfs = ::fstatfs(folderFd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
    return RemovalWalker(folderFd, holder, onBtrfs, walk).run(name);
}

}

namespace TreeRemoval {

std::optional<std::vector<QByteArray>> entryNames(int folderFd, int& error)
{
    DirStream dir = DirStream::fromFolder(folderFd);
    if (!dir) {
        error = errno;
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = dir.next()) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
    }
    if (dir.failed()) {
        error = dir.error();
        return std::nullopt;
    }
    return names;
}

std::optional<RemovalFailure> remove(int folderFd, const QByteArray& name)
{
    if (std::optional<RemovalFailure> failure = removalWalkFrom(folderFd, name, RemovalWalk::removing))
        return failure;
    // Gone means gone from this very folder.
    FileStatus status;
    if (FileStatus::read(folderFd, name.constData(), false, status))
        return RemovalFailure{EEXIST, Cause::system, {}};
    return errno == ENOENT ? std::nullopt : std::optional<RemovalFailure>(RemovalFailure{errno, Cause::system, {}});
}

void widen(int folderFd, const QByteArray& name)
{
    (void)removalWalkFrom(folderFd, name, RemovalWalk::widening);
}

namespace Testing {
void setClimbHook(ClimbHook hook)
{
    climbHook.store(hook);
}
}

}
