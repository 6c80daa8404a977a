#include "DiskMapModel.h"

#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "walk/StopRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <sys/stat.h>

// What one entry's own status tells before anything under it is read.
struct DiskMapModel::Entry {
    bool isDir = false;
    bool walk = false;    // a folder: its tree is measured, on the device where it starts
    qint64 ownBytes = 0;  // otherwise the entry's own allocation
};

QString DiskMapModel::Node::name() const
{
    return FS::displayName(url);
}

size_t qHash(const DiskMapModel::Node& node, size_t seed)
{
    return qHashMulti(seed, node.url, node.size, node.isDir);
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
            setNodes(*cached);
            setLoading(false);
            return;
        }
    }

    setLoading(true);
    setNodes({});
    setProgress(FS::displayPath(folder));
    // The result is posted, so it is applied later on the GUI thread and
    // never inside this call, however quickly the folder is measured. The
    // model outlives the task: its destructor waits for the pool.
    runPool_.start([this, run, folder] {
        QList<Node> result = measureFolder(folder);
        QMetaObject::invokeMethod(
            this, [this, run, folder, result = std::move(result)] { finishRun(run, folder, result); },
            Qt::QueuedConnection);
    });
}

void DiskMapModel::finishRun(int run, const QString& folder, const QList<Node>& result)
{
    if (run != generation_)
        return;
    cache_.insert(folder, result);
    emit cacheChanged();
    setNodes(result);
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
    qint64 sum = 0;
    for (const Node& node : nodes_)
        sum = ByteSum::add(sum, node.size);
    return sum;
}

DiskMapModel::Entry DiskMapModel::inspect(const QString& path, const FS::VirtualDevices& virtualDevices) const
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    struct stat status;
    if (!native || ::lstat(native->constData(), &status) != 0)
        return {FS::isDirectory(path), true, 0};
    const bool isDir = S_ISDIR(status.st_mode);
    // The kernel's own file systems (/proc, /sys, /dev and their kind) take no
    // disk space, and some of them never end: left out, not walked.
    if (virtualDevices.contains(quint64(status.st_dev)))
        return {isDir, false, 0};
    // Anything but a folder measures as its own allocation, which is what a
    // walk from it would count. A folder is walked from itself on the device
    // where it starts, so a mount point counts the whole volume mounted there.
    if (!isDir)
        return {false, false, qint64(status.st_blocks) * 512};
    return {true, true, 0};
}

// The sizes of the given paths, in their order, each as FS::size measures it,
// measured concurrently: large folders do not wait for one another.
QList<qint64> DiskMapModel::measureEach(const QStringList& paths)
{
    // One parallel walk on the shared walking pool, each entry with its own
    // hard-link count, exactly as a measurement of that entry alone.
    QList<qint64> sizes;
    sizes.reserve(paths.size());
    for (const FS::Measurement& measured : FS::measureEach(paths))
        sizes.append(measured.bytes);
    return sizes;
}

QList<DiskMapModel::Node> DiskMapModel::measureFolder(const QString& url) const
{
    const FS::VirtualDevices virtualDevices = FS::virtualDevices();
    QList<Node> nodes;
    QStringList walked;
    QList<bool> walkedIsDir;
    for (const QString& path : FS::contents(url, true)) {
        const Entry entry = inspect(path, virtualDevices);
        if (entry.walk) {
            walked.append(path);
            walkedIsDir.append(entry.isDir);
        } else if (entry.ownBytes >= 1) {
            nodes.append({path, entry.ownBytes, entry.isDir});
        }
    }
    const QList<qint64> sizes = measureEach(walked);
    for (qsizetype i = 0; i < walked.size(); ++i) {
        if (sizes[i] >= 1)
            nodes.append({walked[i], sizes[i], walkedIsDir[i]});
    }
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.size > b.size; });
    return nodes;
}

std::optional<DiskMapModel::Node> DiskMapModel::measureEntry(const QString& url) const
{
    const Entry entry = inspect(url, FS::virtualDevices());
    const qint64 size = entry.walk ? measureEach({url}).value(0) : entry.ownBytes;
    if (size < 1)
        return std::nullopt;
    return Node{url, size, entry.isDir};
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

void DiskMapModel::setNodes(const QList<Node>& value)
{
    if (nodes_ == value)
        return;
    nodes_ = value;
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
