#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// A scan's reads of folders that a network or FUSE server serves, each
// within a deadline.
//
// The probes read fixed folders: ~/Downloads, ~/.cache, the model stores.
// When one of them lies on a file system served from elsewhere (by its type
// in the mount table) whose server stopped answering, as sshfs and rclone do
// once the network is gone, every look-up there waits for as long as it does
// not answer, and the scan with it. While an object of this class lives, the
// file-system helpers that the calling thread reads through (FS's listings
// and status reads, the small-file reader, ProbeFolder) make each read of
// such a place on a thread of its own and wait for it at most the deadline.
// Past it the mount counts as silent: that read, and every later one there,
// gives what a missing place gives, at once; the thread held there is left
// to the end of the process and holds nothing of the caller's. Reads of
// every other place are made on the calling thread, as without it.
class MountDeadline {
public:
    // How long one read may take: a listing as a whole.
    static constexpr std::chrono::seconds deadline{10};

    // What a read asks of the file system it reaches.
    enum class Read {
        // A status: of a mount point itself the kernel answers with what it
        // holds (walk/FileStatus.h); only what lies below asks the server.
        lookUp,
        // A listing or a file's contents: the mount point too asks the server.
        open,
    };

    // Where a path (absolute, standardized, native) lies on a file system
    // served from elsewhere: that mount's point (MountTable::servedFromElsewhereAt).
    using Place = std::function<std::optional<QByteArray>(const QByteArray& path)>;

    // In force on the calling thread for the life of the object. `place` is
    // asked on that thread only.
    explicit MountDeadline(Place place);
    ~MountDeadline();
    MountDeadline(const MountDeadline&) = delete;
    MountDeadline& operator=(const MountDeadline&) = delete;

    // The points of the mounts found silent, in the order found.
    [[nodiscard]] QStringList silentFolders() const;

    // Gives what `work`, a read of `path`, gives. When a deadline is in force
    // on this thread and the read reaches a file system served from
    // elsewhere, the work runs on a thread of its own (which must own all it
    // touches: it may outlive the caller); nothing when it does not end
    // within the deadline or the mount was found silent before.
    template <class Work>
    static std::optional<std::invoke_result_t<Work&>> run(const QString& path, Read read, Work work)
    {
        using Result = std::invoke_result_t<Work&>;
        MountDeadline* const inForce = current_;
        const std::optional<QByteArray> mount = inForce ? inForce->servedFromElsewhere(path, read) : std::nullopt;
        if (!mount)
            return work();
        auto result = std::make_shared<std::optional<Result>>();
        if (!inForce->awaited(*mount, [result, work = std::move(work)]() mutable { result->emplace(work()); }))
            return std::nullopt;
        return std::move(*result);
    }

    // Whether the calling thread is one that run() started: a read made there
    // must hold no thread but its own (a walk shares none of the pool's).
    [[nodiscard]] static bool onReadThread();

    // Shortens the deadline (a positive duration) or restores it (zero).
    static void setDeadlineForTesting(std::chrono::milliseconds shortened);

private:
    // The point of the mount served from elsewhere that the read reaches.
    std::optional<QByteArray> servedFromElsewhere(const QString& path, Read read) const;
    // Runs the work on a thread of its own; false when the mount was silent
    // or the work did not end within the deadline (the mount then is).
    bool awaited(const QByteArray& mount, std::function<void()> work);

    static inline thread_local MountDeadline* current_ = nullptr;

    Place place_;
    MountDeadline* outer_ = nullptr;
    QList<QByteArray> silent_; // mount points, in the order found
};
