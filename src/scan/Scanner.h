#pragma once

#include "model/Candidate.h"
#include "model/CleanItem.h"
#include "model/ScanOptions.h"
#include "model/ScanResult.h"
#include "platform/Applications.h"
#include "platform/UserFolders.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <sys/stat.h>

class QThreadPool;
class SafetyGuard;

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
    // The candidates the removal would let go: each one with files is judged
    // as the deleter judges it before anything goes, and one it would refuse
    // is left out, with one warning per category and reason that says how
    // many and why. A Trash folder among them is no finding and goes unsaid.
    // `guard` keeps what this scan's removal would keep; the judgements run
    // on `pool`.
    QList<Candidate> offerable(const QList<Candidate>& candidates, const SafetyGuard& guard, QThreadPool& pool);

    // The whole scan.
    ScanResult scan(const ScanOptions& options);

    // The installed applications, read on first need and shared by the probes of this scan.
    const Applications::Index& applications() const;
    // The display name of the application a cache folder belongs to.
    QString appName(const QString& folderName) const;

    // Trash and app caches.
    QList<Candidate> scanTrash();
    QList<Candidate> scanAppCaches(bool brewInstalled);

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

    // The desktop's folders of pictures, music, videos and public files, as
    // it names them (~/Immagini on an Italian desktop), known by what they
    // are (links followed): the searches of the whole home never enter them.
    struct MediaFolders {
        std::vector<std::pair<dev_t, ino_t>> identities;
        bool contains(const struct stat& status) const;
    };
    static MediaFolders mediaFolders(const UserFolders& folders);

    // Project build folders.
    static QStringList resolveProjectRoots(const QStringList& roots, bool wholeHome, const UserFolders& folders);
    QList<Candidate> scanProjects(const QStringList& roots, const UserFolders& folders);
    static std::optional<QDateTime> projectModificationDate(const QString& project);

    // Old downloads (in the desktop's download folder) and large files.
    static QList<Candidate> scanDownloads(const QString& folder, int oldDownloadsDays);
    static std::optional<Candidate> downloadCandidate(const QString& entry, const QDateTime& cutoff);
    QList<Candidate> scanLargeFiles(qint64 threshold, const UserFolders& folders);

private:
    // The desktop's folders, read once per scan as it starts.
    UserFolders userFolders_;

    struct InstalledApplications {
        std::once_flag read;
        std::optional<Applications::Index> index;
    };
    std::shared_ptr<InstalledApplications> installed_ = std::make_shared<InstalledApplications>();
};
