#include "TreeRemoval.h"

#include "platform/FileFlags.h"
#include "walk/DescriptorBudget.h"
#include "walk/DirStream.h"
#include "walk/MountSafe.h"
#include "walk/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class RemovalWalk {
    removing, // entries go, each folder once it is empty
    widening, // entries are opened up, folders before what they hold
};

// One folder on the way down: where it lies, which folder it is, what it
// holds, and how far the walk has gone through it.
struct RemovalFrame {
    QByteArray name; // in the folder above
    dev_t device = 0;
    ino_t inode = 0;
    UniqueFd fd; // invalid while closed for the budget
    std::vector<QByteArray> names;
    std::size_t next = 0;
};

class RemovalWalker {
public:
    RemovalWalker(int rootFd, dev_t device, RemovalWalk walk)
        : root_(rootFd), device_(device), walk_(walk), budget_(DescriptorBudget::folders())
    {
    }

    int run(const QByteArray& name)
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
                note(EAGAIN); // the way back up is no longer the way down
                break;
            }
            const QByteArray folder = std::move(top.name);
            release(stack_.size() - 1);
            stack_.pop_back();
            if (walk_ == RemovalWalk::removing && ::unlinkat(above, folder.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(errno);
        }
        return firstError_;
    }

private:
    int root_;
    dev_t device_;
    RemovalWalk walk_;
    int budget_;
    std::vector<RemovalFrame> stack_;
    int open_ = 0;       // frames holding a descriptor
    std::size_t shut_ = 0; // frames below this index hold none
    int firstError_ = 0;

    void note(int error)
    {
        if (firstError_ == 0)
            firstError_ = error ? error : EIO;
    }

    void release(std::size_t index)
    {
        if (stack_[index].fd) {
            stack_[index].fd.reset();
            --open_;
        }
    }

    // One entry of the open folder: removed, or opened up; a folder is
    // entered, unless it lies beyond a mount.
    void visit(int folderFd, const QByteArray& name)
    {
        struct stat st;
        bool mountRoot = false;
        if (!MountSafe::look(folderFd, name.constData(), st, mountRoot)) {
            if (errno != ENOENT && walk_ == RemovalWalk::removing)
                note(errno);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (walk_ == RemovalWalk::removing && ::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
                note(errno);
            return;
        }
        // What is mounted here belongs elsewhere: never entered, changed or removed.
        if (st.st_dev != device_ || mountRoot) {
            if (walk_ == RemovalWalk::removing)
                note(S_ISDIR(st.st_mode) && st.st_dev == device_ ? EBUSY : EXDEV);
            return;
        }
        if (walk_ == RemovalWalk::widening)
            widenEntry(folderFd, name, st);
        if (!S_ISDIR(st.st_mode)) {
            if (walk_ == RemovalWalk::removing && ::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
                note(errno);
            return;
        }
        enter(folderFd, name, st);
    }

    void enter(int folderFd, const QByteArray& name, const struct stat& seen)
    {
        UniqueFd fd(MountSafe::open(folderFd, name.constData(), O_RDONLY | O_DIRECTORY));
        if (!fd) {
            const int openError = errno;
            // An empty folder that cannot be opened can still be removed.
            if (walk_ == RemovalWalk::removing && ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) != 0
                && errno != ENOENT)
                note(openError);
            return;
        }
        struct stat own;
        bool mountRoot = false;
        if (!MountSafe::look(fd.get(), "", own, mountRoot)) {
            if (walk_ == RemovalWalk::removing)
                note(errno);
            return;
        }
        if (own.st_dev != seen.st_dev || own.st_ino != seen.st_ino || mountRoot) {
            if (walk_ == RemovalWalk::removing)
                note(mountRoot ? EBUSY : EAGAIN); // replaced or mounted over between the look and the open
            return;
        }
        int listError = 0;
        std::optional<std::vector<QByteArray>> names = TreeRemoval::entryNames(fd.get(), listError);
        if (!names && walk_ == RemovalWalk::removing)
            note(listError);
        RemovalFrame frame;
        frame.name = name;
        frame.device = own.st_dev;
        frame.inode = own.st_ino;
        frame.fd = std::move(fd);
        if (names)
            frame.names = std::move(*names);
        stack_.push_back(std::move(frame));
        // The deepest folders stay open; the shallowest open one is closed.
        if (++open_ > budget_ && shut_ + 1 < stack_.size())
            release(shut_++);
    }

    // The descriptor of the frame at `index`, opened again from the frame
    // above it when it was closed for the budget (the frames above it are
    // open, the ones below it closed); -1 when the folder reached is not the
    // one left.
    int reach(std::size_t index)
    {
        RemovalFrame& frame = stack_[index];
        if (frame.fd)
            return frame.fd.get();
        const auto isFrame = [this](int fd, std::size_t at) {
            struct stat st;
            return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == stack_[at].device && st.st_ino == stack_[at].inode;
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

    // Adds the owner's rights and clears the immutable flag of one entry that
    // is neither a link nor beyond a mount.
    static void widenEntry(int folderFd, const QByteArray& name, const struct stat& st)
    {
        const mode_t wanted = (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR));
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            const UniqueFd fd(MountSafe::open(folderFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
            struct stat own;
            if (fd && ::fstat(fd.get(), &own) == 0) {
                if (own.st_dev != st.st_dev || own.st_ino != st.st_ino)
                    return; // replaced between the look and the open
                FileFlags::clearImmutable(fd.get());
                if ((own.st_mode & 07777) != wanted)
                    ::fchmod(fd.get(), wanted);
                return;
            }
            if (errno == EXDEV)
                return; // mounted over since it was looked at
        }
        // Not openable (no read right): by name, never through a link.
        ::fchmodat(folderFd, name.constData(), wanted, AT_SYMLINK_NOFOLLOW);
    }
};

int removalWalkFrom(int folderFd, const QByteArray& name, RemovalWalk walk)
{
    struct stat folderStatus;
    if (::fstat(folderFd, &folderStatus) != 0)
        return errno;
    return RemovalWalker(folderFd, folderStatus.st_dev, walk).run(name);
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

int remove(int folderFd, const QByteArray& name)
{
    if (const int error = removalWalkFrom(folderFd, name, RemovalWalk::removing))
        return error;
    // Gone means gone from this very folder.
    struct stat st;
    bool mountRoot = false;
    if (MountSafe::look(folderFd, name.constData(), st, mountRoot))
        return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

void widen(int folderFd, const QByteArray& name)
{
    (void)removalWalkFrom(folderFd, name, RemovalWalk::widening);
}

}
