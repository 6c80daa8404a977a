#include "Scanner.h"

#include "model/FS.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Scanner::Scanner(Report report) : report(std::move(report)) {}

void Scanner::progress(const QString& message, std::optional<double> fraction) const
{
    if (report)
        report(message, fraction);
}

std::optional<CleanItem> Scanner::makeItem(const Candidate& candidate)
{
    QString id;
    if (candidate.id)
        id = *candidate.id;
    else if (!candidate.urls.isEmpty())
        id = candidate.urls.first();
    else
        return std::nullopt;

    CleanItem item;
    item.id = id;
    item.urls = candidate.urls;
    item.name = candidate.name;
    item.detail = candidate.detail;
    item.category = candidate.category;
    item.safety = candidate.safety;
    item.contentsOnly = candidate.contentsOnly;
    item.removal = candidate.removal;
    item.date = candidate.date;

    if (candidate.unknownSize) {
        item.size = 0;
        item.sizeKnown = false;
        return item;
    }

    qint64 size = 0;
    if (candidate.knownSize) {
        size = *candidate.knownSize;
    } else {
        const FS::Measurement measured = FS::measure(candidate.urls);
        size = measured.bytes;
        if (!item.date && measured.newest.toMSecsSinceEpoch() > 0)
            item.date = measured.newest;
    }

    const bool kept = candidate.minSize ? size >= *candidate.minSize : size > defaultMinSize - 1;
    if (!kept)
        return std::nullopt;
    item.size = size;
    item.sizeKnown = true;
    return item;
}

namespace {

int componentCount(const QString& path)
{
    // "/a/b" has three: the root, a and b.
    return int(path.split('/', Qt::SkipEmptyParts).size()) + (path.startsWith('/') ? 1 : 0);
}

// The path without its last component; empty when nothing is left above it.
QString withoutLastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

}

QList<Candidate> Scanner::removeOverlaps(const QList<Candidate>& candidates)
{
    QList<const Candidate*> located;
    QList<const Candidate*> unlocated;
    for (const Candidate& candidate : candidates)
        (candidate.urls.isEmpty() ? unlocated : located).append(&candidate);

    QList<std::pair<int, const Candidate*>> sorted;
    sorted.reserve(located.size());
    for (const Candidate* candidate : located)
        sorted.append({componentCount(candidate->urls.first()), candidate});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    QSet<QString> claimed;
    QList<Candidate> result;
    for (const auto& [depth, candidate] : sorted) {
        Q_UNUSED(depth);
        QStringList paths;
        bool inside = false;
        for (const QString& url : candidate->urls) {
            const QString path = FS::standardized(url);
            paths.append(path);
            for (QString tested = path; tested.size() > 1 && !inside; tested = withoutLastComponent(tested))
                inside = claimed.contains(tested);
            if (inside)
                break;
        }
        if (inside)
            continue;
        for (const QString& path : paths)
            claimed.insert(path);
        result.append(*candidate);
    }
    for (const Candidate* candidate : unlocated)
        result.append(*candidate);
    return result;
}

// ---------------------------------------------------------------------------
// Parallel tree walk

std::vector<quint32> Scanner::WalkEntry::order() const
{
    std::vector<quint32> key;
    key.reserve(folderOrder->size() + 1);
    key = *folderOrder;
    key.push_back(index);
    return key;
}

QString Scanner::WalkEntry::path() const
{
    return folderPath() + (*folder == "/" ? QString() : QStringLiteral("/")) + QFile::decodeName(name);
}

QString Scanner::WalkEntry::folderPath() const
{
    return QFile::decodeName(*folder);
}

namespace {

struct PendingFolder {
    QByteArray path;
    std::vector<quint32> order;
    bool isRoot = false;
};

// Reads one folder once; the entry type comes from the listing unless the
// file system leaves it open.
void listFolder(const PendingFolder& folder, bool skipHidden,
                const std::function<bool(const Scanner::WalkEntry&)>& visit, std::vector<PendingFolder>& children)
{
    // Below the root a folder is opened without following a link, so a folder
    // swapped for a link between listing and opening is not entered.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.isRoot ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.path.constData(), flags);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    quint32 index = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (skipHidden && name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        const Scanner::WalkEntry walkEntry{fd,   &folder.path,         name, type == DT_DIR, type == DT_LNK,
                                           type == DT_REG, &folder.order, index};
        const bool enter = visit(walkEntry);
        if (enter && type == DT_DIR) {
            PendingFolder child;
            child.path.reserve(folder.path.size() + 1 + qsizetype(std::strlen(name)));
            child.path.append(folder.path);
            if (child.path != "/")
                child.path += '/';
            child.path += name;
            child.order = walkEntry.order();
            children.push_back(std::move(child));
        }
        ++index;
    }
    ::closedir(dir);
}

}

void Scanner::walkTree(const QString& root, bool skipHidden, const std::function<bool(const WalkEntry&)>& visit)
{
    PendingFolder start;
    start.path = QFile::encodeName(root);
    while (start.path.size() > 1 && start.path.endsWith('/'))
        start.path.chop(1);
    if (start.path.isEmpty())
        return;
    start.isRoot = true;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<PendingFolder> stack;
    stack.push_back(std::move(start));
    int busy = 0;

    auto work = [&] {
        std::vector<PendingFolder> children;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !stack.empty() || busy == 0; });
            if (stack.empty())
                return;
            PendingFolder folder = std::move(stack.back());
            stack.pop_back();
            ++busy;
            lock.unlock();

            children.clear();
            listFolder(folder, skipHidden, visit, children);

            lock.lock();
            --busy;
            // Last child on top, so the first one is taken next: the walk stays
            // close to depth-first and the stack small.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(std::move(*it));
            if (!children.empty() || (busy == 0 && stack.empty()))
                wake.notify_all();
        }
    };

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
}
