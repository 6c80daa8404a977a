#pragma once

#include "model/Candidate.h"
#include "model/CleanItem.h"
#include "model/ScanOptions.h"
#include "model/ScanResult.h"
#include "platform/Applications.h"
#include "platform/UserFolders.h"
#include "removal/Refusal.h"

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

class MountTable;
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

    // The item a candidate makes, measured; nothing when it is too small.
    // `lookThrough`, when given, says whether measuring met below it a folder
    // of another device that is no mount point, or one it could not read.
    static std::optional<CleanItem> makeItem(const Candidate& candidate, bool* lookThrough = nullptr);
    static QList<Candidate> removeOverlaps(const QList<Candidate>& candidates);

    // A candidate the removal would refuse, left out of what is offered.
    struct LeftOut {
        Category category;
        Refusal::Reason reason;
        QString path; // the path refused
        QString why;  // what cannot be checked, for Refusal::Reason::unknown
    };
    // The deleter's judgement of each path of a candidate with files, before
    // anything goes; `lookThrough` as SafetyGuard::removalRefusal takes it.
    static std::optional<LeftOut> refusalOf(const Candidate& candidate, const SafetyGuard& guard,
                                            const MountTable& mounts, bool lookThrough);
    // The candidates the removal would let go; the others are added to
    // `leftOut`. `guard` keeps what this scan's removal would keep; the
    // judgements run on `pool`. A candidate that measuring walks is looked
    // through for subvolumes only where measuredItem finds it needed.
    static QList<Candidate> offerable(const QList<Candidate>& candidates, const SafetyGuard& guard,
                                      const MountTable& mounts, QThreadPool& pool, QList<LeftOut>& leftOut);
    // The item of an offerable candidate, measured, and judged in full where
    // its measuring found it needed; nothing, with `leftOut` set, where the
    // removal would then refuse it.
    static std::optional<CleanItem> measuredItem(const Candidate& candidate, const SafetyGuard& guard,
                                                 const MountTable& mounts, std::optional<LeftOut>& leftOut);
    // One warning per category and reason, saying how many were left out,
    // where and why. A Trash folder among them is no finding and goes unsaid.
    void warnLeftOut(const QList<LeftOut>& leftOut);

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
