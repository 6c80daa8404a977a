#include "MountDeadline.h"

#include "model/NativePath.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<std::int64_t> shortenedDeadlineMs{0};
// As many links as the kernel follows in one look-up.
constexpr int maxLinks = 40;
thread_local bool onItsOwnThread = false;

std::chrono::milliseconds deadlineInForce()
{
    const std::int64_t shortened = shortenedDeadlineMs.load(std::memory_order_relaxed);
    return shortened > 0 ? std::chrono::milliseconds(shortened) : std::chrono::milliseconds(MountDeadline::deadline);
}

// The end of one read, told across threads.
struct ReadEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

}

MountDeadline::MountDeadline(Place place)
    : place_(std::move(place)),
      outer_(current_)
{
    current_ = this;
}

MountDeadline::~MountDeadline()
{
    current_ = outer_;
}

QStringList MountDeadline::silentFolders() const
{
    QStringList folders;
    for (const QByteArray& mount : silent_)
        folders.append(NativePath::decode(mount).value_or(QString()));
    return folders;
}

bool MountDeadline::onReadThread()
{
    return onItsOwnThread;
}

void MountDeadline::setDeadlineForTesting(std::chrono::milliseconds shortened)
{
    shortenedDeadlineMs.store(shortened.count(), std::memory_order_relaxed);
}

std::optional<QByteArray> MountDeadline::servedFromElsewhere(const QString& path, Read read) const
{
    if (!place_)
        return std::nullopt;
    const std::optional<QByteArray> native = NativePath::encode(QDir::cleanPath(path));
    if (!native || !native->startsWith('/'))
        return std::nullopt;
    // The path as a read reaches it: every link on the way followed by its
    // own text, from the root down, and no further than the first place on a
    // file system served from elsewhere, so that resolving asks none of them
    // anything. ~/Downloads linked into an sshfs mount is that mount.
    QByteArray reached;
    QList<QByteArray> rest = native->split('/');
    int links = 0;
    std::optional<QByteArray> mount;
    while (!rest.isEmpty()) {
        const QByteArray component = rest.takeFirst();
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..") {
            reached.truncate(std::max<qsizetype>(0, reached.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = reached + '/' + component;
        if ((mount = place_(next))) {
            reached = next;
            for (const QByteArray& below : std::as_const(rest)) {
                if (!below.isEmpty())
                    reached += '/' + below;
            }
            break;
        }
        char target[PATH_MAX];
        const ssize_t n = ++links <= maxLinks ? ::readlink(next.constData(), target, sizeof target) : -1;
        if (n <= 0 || n >= ssize_t(sizeof target)) {
            reached = next;
            continue;
        }
        // The link's text stands for it: from the root when absolute, else beside it.
        const QByteArray text(target, qsizetype(n));
        if (text.startsWith('/'))
            reached.clear();
        rest = text.split('/') + rest;
    }
    if (!mount)
        mount = place_(reached.isEmpty() ? QByteArray("/") : reached);
    if (mount && read == Read::lookUp && *mount == reached)
        return std::nullopt;
    return mount;
}

bool MountDeadline::awaited(const QByteArray& mount, std::function<void()> work)
{
    if (silent_.contains(mount))
        return false;
    const auto end = std::make_shared<ReadEnd>();
    // Shared, so that it is still there to run here when no thread starts.
    const auto job = std::make_shared<std::function<void()>>(std::move(work));
    try {
        std::thread([end, job] {
            ::pthread_setname_np(::pthread_self(), "pulvo-read");
            onItsOwnThread = true;
            (*job)();
            {
                const std::lock_guard lock(end->mutex);
                end->done = true;
            }
            end->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the read is made here, as without a deadline.
        (*job)();
        return true;
    }
    std::unique_lock lock(end->mutex);
    if (end->ended.wait_for(lock, deadlineInForce(), [&end] { return end->done; }))
        return true;
    silent_.append(mount);
    return false;
}
