#include "DiskMapModel.h"

#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountTable.h"
#include "model/NativePath.h"
#include "walk/DiskUsage.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

QString DiskMapModel::Node::name() const
{
    return FS::displayName(url);
}

size_t qHash(const DiskMapModel::Node& node, size_t seed)
{
    return qHashMulti(seed, node.url, node.size, node.isDir);
}

namespace {

// An entry of a measured folder that takes space, before it becomes a node:
// only the largest ever do.
struct SizedEntry {
    std::uint32_t index = 0; // in the folder's listing
    bool isDir = false;
    qint64 size = 0;
};

// Largest first; of equal size the files before the folders, each in listing
// order. A total order, so the largest entries come out the same whether all
// of them are sorted or only the first few.
bool shownBefore(const SizedEntry& a, const SizedEntry& b)
{
    if (a.size != b.size)
        return a.size > b.size;
    if (a.isDir != b.isDir)
        return !a.isDir;
    return a.index < b.index;
}

// The entries of a measured folder that take space, the first of them sorted.
struct SortedEntries {
    QString prefix; // the folder's path and a slash
    DiskUsage::Entries entries;
    std::vector<SizedEntry> sized;
    std::size_t sortedCount = 0; // the first of `sized` in order, the rest in none

    DiskMapModel::Node node(const SizedEntry& entry) const
    {
        const std::string_view name = entries.name(entry.index);
        QString path;
        path.reserve(prefix.size() + qsizetype(name.size()));
        path.append(prefix);
        // Plain ASCII, as most names are, is its own text.
        if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            path.append(QLatin1StringView(name.data(), qsizetype(name.size())));
        else
            path.append(FS::decodedPath(name));
        return {path, entry.size, entry.isDir};
    }
};

// Every entry of the folder measured in one walk, and the `sorted` largest of
// those that take space put in order.
SortedEntries measureSorted(const QString& url, std::size_t sorted)
{
    SortedEntries result;
    const std::optional<QByteArray> native = url.isEmpty() ? std::nullopt : NativePath::encode(url);
    if (!native)
        return result;
    // The kernel's own file systems (/proc, /sys, /dev and their kind) take no
    // disk space, and some of them never end: left out, not walked. Every
    // other entry counts as a measurement of its path alone would count it.
    const QSet<quint64> virtualDevices = MountTable::read().virtualDevices();
    result.entries = DiskUsage::countEntries(native->toStdString(), [&virtualDevices](const struct stat& status) {
        return !virtualDevices.contains(quint64(status.st_dev));
    });
    result.prefix = url.endsWith('/') ? url : url + '/';

    const DiskUsage::Entries& entries = result.entries;
    result.sized.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries.totals[i].bytes >= 1)
            result.sized.push_back({std::uint32_t(i), entries.types[i] == DT_DIR, entries.totals[i].bytes});
    }
    result.sortedCount = std::min(sorted, result.sized.size());
    const auto middle = result.sized.begin() + std::ptrdiff_t(result.sortedCount);
    if (middle == result.sized.end())
        std::sort(result.sized.begin(), result.sized.end(), shownBefore);
    else
        std::partial_sort(result.sized.begin(), middle, result.sized.end(), shownBefore);
    return result;
}

}

DiskMapModel::DiskMapModel(QObject* parent) : QObject(parent), current_(FS::home()) {}

DiskMapModel::~DiskMapModel()
{
    runPool_.waitForDone();
}

void DiskMapModel::load(const QString& url, bool force)
{
    const QString folder = FS::standardized(QDir::isAbsolutePath(url) ? url : QDir::current().absoluteFilePath(url));
    setCurrent(folder);
    const int run = ++generation_;
    emit generationChanged();

    if (!force) {
        const auto cached = cache_.constFind(folder);
        if (cached != cache_.constEnd()) {
            setShown(*cached);
            setLoading(false);
            return;
        }
    }

    setLoading(true);
    setShown({});
    setProgress(FS::displayPath(folder));
    // The result is posted, so it is applied later on the GUI thread and
    // never inside this call, however quickly the folder is measured. The
    // model outlives the task: its destructor waits for the pool.
    runPool_.start([this, run, folder] {
        Measured result = measureLargest(folder, maxTiles);
        QMetaObject::invokeMethod(
            this, [this, run, folder, result = std::move(result)] { finishRun(run, folder, result); },
            Qt::QueuedConnection);
    });
}

void DiskMapModel::finishRun(int run, const QString& folder, const Measured& result)
{
    if (run != generation_)
        return;
    cache_.insert(folder, result);
    emit cacheChanged();
    setShown(result);
    setLoading(false);
}

void DiskMapModel::goUp()
{
    if (current_ == QLatin1String("/"))
        return;
    load(FS::parent(current_), false);
}

void DiskMapModel::chooseFolder()
{
    if (!chooser_)
        return;
    const std::optional<QString> chosen = chooser_(current_, L10n::text(QStringLiteral("Mostra"), QStringLiteral("Show")));
    if (chosen && !chosen->isEmpty())
        load(*chosen, false);
}

void DiskMapModel::setFolderChooser(FolderChooser chooser)
{
    chooser_ = std::move(chooser);
}

QStringList DiskMapModel::breadcrumbs() const
{
    QStringList chain;
    const QString home = FS::home();
    QString u = FS::standardized(current_);
    while (true) {
        chain.prepend(u);
        if (u == QLatin1String("/") || u == home)
            break;
        const QString up = FS::parent(u);
        if (up == u || !up.startsWith('/'))
            break; // not an absolute path: nothing above it to show
        u = up;
    }
    return chain;
}

qint64 DiskMapModel::total() const
{
    qint64 sum = shown_.others.size;
    for (const Node& node : shown_.nodes)
        sum = ByteSum::add(sum, node.size);
    return sum;
}

void DiskMapModel::measureFolder(const QString& url, const std::function<void(const Node&)>& take) const
{
    const SortedEntries sorted = measureSorted(url, std::numeric_limits<std::size_t>::max());
    for (const SizedEntry& entry : sorted.sized)
        take(sorted.node(entry));
}

DiskMapModel::Measured DiskMapModel::measureLargest(const QString& url, qsizetype kept) const
{
    const SortedEntries sorted = measureSorted(url, std::size_t(std::max<qsizetype>(kept, 0)));
    Measured result;
    result.nodes.reserve(qsizetype(sorted.sortedCount));
    for (std::size_t i = 0; i < sorted.sized.size(); ++i) {
        if (i < sorted.sortedCount) {
            result.nodes.append(sorted.node(sorted.sized[i]));
        } else {
            ++result.others.count;
            result.others.size = ByteSum::add(result.others.size, sorted.sized[i].size);
        }
    }
    return result;
}

void DiskMapModel::waitForRunsForTesting()
{
    runPool_.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

void DiskMapModel::setCurrent(const QString& value)
{
    if (current_ == value)
        return;
    current_ = value;
    emit currentChanged();
}

void DiskMapModel::setShown(const Measured& value)
{
    if (shown_ == value)
        return;
    shown_ = value;
    emit nodesChanged();
}

void DiskMapModel::setLoading(bool value)
{
    if (loading_ == value)
        return;
    loading_ = value;
    emit loadingChanged();
}

void DiskMapModel::setProgress(const QString& value)
{
    if (progress_ == value)
        return;
    progress_ = value;
    emit progressChanged();
}
