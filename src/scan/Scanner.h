#pragma once

#include "model/Candidate.h"
#include "model/CleanItem.h"
#include "model/ScanOptions.h"
#include "model/ScanResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The object of one scan: progress callback, warnings and the Full Disk Access
// hint. The scanner's own probes are its operations.
class Scanner final {
public:
    // Called from any thread; must not block.
    using Report = std::function<void(const QString& message, std::optional<double> fraction)>;

    static constexpr qint64 defaultMinSize = 5000000;

    explicit Scanner(Report report = {});

    Report report;
    QStringList warnings;
    bool needsFullDiskAccess = false;

    // Sends a progress report when a callback is set.
    void progress(const QString& message, std::optional<double> fraction = std::nullopt) const;

    static std::optional<CleanItem> makeItem(const Candidate& candidate);
    static QList<Candidate> removeOverlaps(const QList<Candidate>& candidates);

    // The whole scan.
    ScanResult scan(const ScanOptions& options);

    // Trash and app caches.
    QList<Candidate> scanTrash();
    static QList<Candidate> scanAppCaches(bool brewInstalled);

    // Developer tool caches.
    static QList<Candidate> scanDeveloperCaches();

    // Xcode and simulator caches.
    static QList<Candidate> scanXcode();

    // App data and logs.
    static QList<Candidate> scanAppData();
    static QList<Candidate> scanLogs();

    // Temporary files.
    QList<Candidate> scanTemporary(int minAgeDays);
    // The name and detail (resolved) of a temporary entry known by its name.
    struct KnownTemp {
        QString name;
        QString detail;
    };
    void scanTempDirectory(const QString& folder, const QString& title, bool ownEntriesOnly, const QDateTime& cutoff,
                           const QHash<QString, KnownTemp>& knownNames, const QString& agePhrase,
                           QList<Candidate>& result);

    // Project build folders.
    static QStringList resolveProjectRoots(const QStringList& roots, bool wholeHome);
    QList<Candidate> scanProjects(const QStringList& roots);
    static std::optional<QDateTime> projectModificationDate(const QString& project);

    // Old downloads and large files.
    static QList<Candidate> scanDownloads(int oldDownloadsDays);
    static std::optional<Candidate> downloadCandidate(const QString& entry, const QDateTime& cutoff);
    QList<Candidate> scanLargeFiles(qint64 threshold);

    // A parallel walk of one folder tree for the probes that walk large trees.
    // `visit` runs on worker threads for every entry below the root (not for
    // the root itself) and answers whether a folder is entered; links are never
    // followed below the root. A finding's order key (`WalkEntry::order`) sorts
    // findings into the order of a sequential depth-first walk.
    struct WalkEntry {
        int folderFd;             // the open folder that holds the entry
        const QByteArray* folder; // its path, native encoding, no trailing slash
        const char* name;
        bool isDirectory;         // all three from the listing, the entry itself
        bool isSymlink;
        bool isRegularFile;
        const std::vector<quint32>* folderOrder;
        quint32 index; // position among the folder's listed entries

        std::vector<quint32> order() const;
        QString path() const;
        QString folderPath() const;
    };
    static void walkTree(const QString& root, bool skipHidden, const std::function<bool(const WalkEntry&)>& visit);
};
