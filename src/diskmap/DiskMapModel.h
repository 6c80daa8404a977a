#pragma once

#include "model/FS.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>

// The state behind the disk map: which folder is shown, its entries with the
// space each takes on disk, whether a measurement is under way, and every
// folder measured so far (kept for the whole run, so walking back to a folder
// already seen shows it at once). Of a folder it keeps what the map draws: its
// largest entries one by one and the others as one sum, so a folder of a
// million files, once measured, takes no more memory than one of a few
// hundred. Lives on the GUI thread; folders are measured on a pool of its
// own, and a result is applied only when no later load overtook the run that
// produced it.
class DiskMapModel final : public QObject {
    Q_OBJECT
public:
    // The entries the map draws as tiles of their own; all the others share one.
    static constexpr qsizetype maxTiles = 120;

    // One measured entry of a folder; its identity is its path.
    struct Node {
        QString url;     // absolute path, as the folder listing gave it
        qint64 size = 0; // bytes allocated on disk, at least 1
        bool isDir = false; // a folder (bundles included), never a symbolic link

        QString name() const; // the last path component, for showing (bytes that are not UTF-8 escaped)
        bool operator==(const Node&) const = default;
    };

    // The entries of a folder after its largest ones, together.
    struct Others {
        qsizetype count = 0;
        qint64 size = 0; // bytes, the sum of their sizes
        bool operator==(const Others&) const = default;
    };

    // What is kept of a measured folder: its largest entries, largest first,
    // and the others together.
    struct Measured {
        QList<Node> nodes;
        Others others;
        bool operator==(const Measured&) const = default;
    };

    // Lets the user pick a folder: gets the folder to start in and the text of
    // the confirm button; gives the chosen folder, or nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString& directory, const QString& prompt)>;

    explicit DiskMapModel(QObject* parent = nullptr);
    // Waits for every measuring run still under way (they stop early once the
    // application's stop request is raised).
    ~DiskMapModel() override;

    const QString& current() const { return current_; }
    // The largest entries of the folder shown (at most maxTiles), largest first.
    const QList<Node>& nodes() const { return shown_.nodes; }
    // The folder's other entries: none while it has at most maxTiles.
    const Others& others() const { return shown_.others; }
    bool loading() const { return loading_; }
    const QString& progress() const { return progress_; }
    const QHash<QString, Measured>& cache() const { return cache_; }
    int generation() const { return generation_; }

    // Shows the folder: from the cache unless force is set, else measured anew.
    void load(const QString& url, bool force = false);
    // Shows the parent of the folder shown; nothing at "/".
    void goUp();
    // Asks the folder chooser for a folder and shows it; nothing without a chooser.
    void chooseFolder();
    void setFolderChooser(FolderChooser chooser);

    // The folders from the home folder (or "/", outside it) down to the one shown.
    QStringList breadcrumbs() const;
    // Bytes of every entry of the folder shown, the others included.
    qint64 total() const;

    // The entries of a folder, largest first, given to `take` one at a time,
    // none of them kept; hidden entries included, entries that take no space
    // left out. Each counts as a measurement of its path alone would (a
    // mounted volume in full), on the device and mount where it starts.
    // Thread-safe; blocks its caller.
    void measureFolder(const QString& url, const std::function<void(const Node&)>& take) const;
    // The same measurement, of which only the first `kept` entries are kept
    // one by one and the rest as their count and sum. Thread-safe; blocks its caller.
    Measured measureLargest(const QString& url, qsizetype kept) const;

    // Blocks until every measuring run has ended and its result was offered to
    // the model (applied or dropped).
    void waitForRunsForTesting();

signals:
    void currentChanged();
    void nodesChanged();
    void loadingChanged();
    void progressChanged();
    void cacheChanged();
    void generationChanged();

private:
    void setCurrent(const QString& value);
    void setShown(const Measured& value);
    void setLoading(bool value);
    void setProgress(const QString& value);
    void finishRun(int run, const QString& folder, const Measured& result);

    QString current_;
    Measured shown_;
    bool loading_ = false;
    QString progress_;
    QHash<QString, Measured> cache_;
    int generation_ = 0;
    FolderChooser chooser_;

    // Declared last, so it is waited for before anything above goes away.
    QThreadPool runPool_;
};

size_t qHash(const DiskMapModel::Node& node, size_t seed = 0);
