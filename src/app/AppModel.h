#pragma once

#include "app/HistoryEntry.h"
#include "app/ItemFilter.h"
#include "app/Release.h"
#include "app/SortOrder.h"
#include "app/StoredSettings.h"
#include "app/Updater.h"
#include "diskmap/DiskMapModel.h"
#include "model/CleanItem.h"
#include "model/DeleteSummary.h"
#include "model/DiskInfo.h"
#include "model/ItemGroup.h"
#include "model/ScanOptions.h"
#include "model/ScanResult.h"
#include "removal/Deleter.h"
#include "scan/Scanner.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Notifier;
class QTimer;

// The one application state every window reads: what the application is
// doing, the results of the last scan, selection, filters, the settings and
// their storage, the cleanup history, the low-space check and the update offer.
// It lives on the GUI thread; every field has a getter and a change signal
// that fires only when the value really changes (`history` and `summary` on
// every assignment). Stored settings write their key on every assignment.
// Scans, cleanups and re-measuring run on the model's own thread pool; their
// progress and results come back to the GUI thread and are applied only while
// the run that produced them is still the current one.
class AppModel final : public QObject {
    Q_OBJECT

public:
    // What the model is doing; the only guard against overlapping work.
    enum class Phase { idle, scanning, deleting };
    Q_ENUM(Phase)
    // The main window's tab.
    enum class Tab { clean, map };
    Q_ENUM(Tab)

    // Everything the model asks of the system, replaceable in tests. The
    // scan, deletion and size functions run on pool threads.
    struct Services {
        std::function<ScanResult(const ScanOptions&, const Scanner::Report&)> scan;
        std::function<Deleter::Outcome(const QList<CleanItem>&, Disposal, const QStringList& projectRoots,
                                       const Deleter::Progress&)>
            deleteItems;
        std::function<qint64(const QStringList& paths)> totalSize;
        std::function<DiskInfo()> currentDisk;
        std::function<bool()> fullDiskAccessGranted;
        std::function<QDateTime()> now;
        // No notifier: nothing is posted. The shell hands in the desktop's.
        std::shared_ptr<Notifier> notifier;
        std::function<bool()> loginItemEnabled;
        // The error's description when the login item could not be changed.
        std::function<std::optional<QString>(bool enabled)> setLoginItemEnabled;
        // Empty: the product's site. Tests give a loopback http address.
        QUrl updateBaseURL;
        std::chrono::milliseconds updateTimeout = Updater::defaultTimeout;

        // The real scanner, deleter, measuring, volume figures, permission
        // probe, clock and login item; no notifier.
        static Services standard();
    };

    // Made once by the shell. Reads every stored setting, runs the one-time
    // migration, decides the onboarding sheet, starts the 300-second low-space
    // timer and runs the low-space check once, as soon as the event loop turns.
    // Writes nothing but the migration.
    explicit AppModel(QObject* parent = nullptr);
    explicit AppModel(Services services, QObject* parent = nullptr);
    // On settings already read (the shell reads the file once, for the language too).
    AppModel(Services services, StoredSettings settings, QObject* parent = nullptr);
    // Waits for the model's background work. The shell raises the process-wide
    // stop request first, so a running scan or cleanup returns quickly.
    ~AppModel() override;

    // --- Fields -----------------------------------------------------------
    // The disk map's model: one for the whole run, never replaced, so its cache
    // of measured folders outlives every visit to the disk-map tab.
    DiskMapModel& diskMap() { return diskMap_; }
    // The main window's tab (the header's picker assigns it).
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    Phase phase() const { return phase_; }
    // The progress pane's text during a scan or cleanup.
    const QString& progressMessage() const { return progressMessage_; }
    // Scan progress between 0 and 1; none shows an indeterminate bar.
    std::optional<double> progressFraction() const { return progressFraction_; }
    // The last scan's items without the ignored ones, shrunk by cleanups.
    const QList<CleanItem>& items() const { return items_; }
    // Ids of the ticked items.
    const QSet<QString>& selection() const { return selection_; }
    // The ids whose tick the last change of `selection` turned, each once:
    // a view repaints their rows alone instead of comparing whole selections.
    const QStringList& selectionTurned() const { return selectionTurned_; }
    // Result sections folded by the user.
    const QSet<Category>& collapsed() const { return collapsed_; }
    // The last scan's warnings, plus login-item failures.
    const QStringList& warnings() const { return warnings_; }
    // Some location of the last scan needed Full Disk Access.
    bool needsFullDiskAccess() const { return needsFullDiskAccess_; }
    // A scan has completed in this run (welcome pane versus results).
    bool hasScanned() const { return hasScanned_; }
    // The figures of the volume that holds the home folder, as last refreshed.
    const DiskInfo& disk() const { return disk_; }
    // Presents the delete confirmation; the alert resets it when it closes.
    bool showDeleteConfirmation() const { return showDeleteConfirmation_; }
    void setShowDeleteConfirmation(bool show);
    // The last cleanup's result; the summary alert is shown while it is set and clears it.
    const std::optional<DeleteSummary>& summary() const { return summary_; }
    void setSummary(std::optional<DeleteSummary> summary);
    // Presents the onboarding sheet.
    bool showOnboarding() const { return showOnboarding_; }
    void setShowOnboarding(bool show);
    // Presents the history sheet.
    bool showHistory() const { return showHistory_; }
    void setShowHistory(bool show);
    // Full Disk Access as last probed.
    bool fullDiskAccess() const { return fullDiskAccess_; }
    // The release the update banner offers; the banner clears it.
    const std::optional<Release>& availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(std::optional<Release> release);
    // The automatic update check of this run has happened.
    bool didAutoCheckUpdate() const { return didAutoCheckUpdate_; }
    // The results' search text.
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // Minimum age in days; 0 shows every date.
    int minAgeDays() const { return minAgeDays_; }
    void setMinAgeDays(int days);
    // The order inside each result group.
    SortOrder sortOrder() const { return sortOrder_; }
    void setSortOrder(SortOrder order);

    // --- Stored settings (each assignment writes its key) -----------------
    // Cleanups move items to the Trash instead of deleting them.
    bool moveToTrash() const { return moveToTrash_; }
    // The same choice as every floor that removes something takes it.
    Disposal disposal() const { return moveToTrash_ ? Disposal::toTrash : Disposal::permanently; }
    void setMoveToTrash(bool value);
    // Folders searched for projects (absolute paths); also guard the deleter.
    const QStringList& projectRoots() const { return projectRoots_; }
    void setProjectRoots(const QStringList& roots);
    // Large-file threshold in MB of 1,000,000 bytes.
    qint64 largeThresholdMB() const { return largeThresholdMB_; }
    void setLargeThresholdMB(qint64 value);
    // Age in days after which downloads are offered.
    qint64 downloadsDays() const { return downloadsDays_; }
    void setDownloadsDays(qint64 value);
    // Minimum age in days of offered temporary files.
    qint64 tempDays() const { return tempDays_; }
    void setTempDays(qint64 value);
    // Also look for projects in the rest of the home folder.
    bool wholeHome() const { return wholeHome_; }
    void setWholeHome(bool value);
    // Ids the user chose always to ignore (stored sorted).
    const QSet<QString>& ignored() const { return ignored_; }
    void setIgnored(const QSet<QString>& ids);
    // Id to item name, for the settings sheet's list of ignored items.
    const QMap<QString, QString>& ignoredNames() const { return ignoredNames_; }
    void setIgnoredNames(const QMap<QString, QString>& names);
    // Past cleanups, oldest first, never capped (the history sheet's Reset assigns an empty list).
    const QList<HistoryEntry>& history() const { return history_; }
    void setHistory(const QList<HistoryEntry>& entries);
    // The tray menu with the free space is shown.
    bool showMenuBar() const { return showMenuBar_; }
    void setShowMenuBar(bool value);
    // Post a notification when free space runs low; turning it on asks for permission.
    bool lowSpaceAlert() const { return lowSpaceAlert_; }
    void setLowSpaceAlert(bool value);
    // Low-space threshold in GB of 1,000,000,000 bytes.
    qint64 lowSpaceGB() const { return lowSpaceGB_; }
    void setLowSpaceGB(qint64 value);
    // "system", "it" or "en"; takes effect at the next start.
    const QString& language() const { return language_; }
    void setLanguage(const QString& value);
    // The application opens at login. Kept only by the login item itself;
    // a failure to change it becomes a warning and the field keeps the value.
    bool launchAtLogin() const { return launchAtLogin_; }
    void setLaunchAtLogin(bool value);
    // The current low-space episode has been handled: its notice was shown,
    // or alerts were off when it began.
    bool lowSpaceNotified() const { return lowSpaceNotified_; }

    // The stored settings behind the fields; the shell's last-window rule
    // reads the stored "showMenuBar" value through them, not the field.
    StoredSettings& storedSettings() { return settings_; }

    // --- Scan flow and result lists ------------------------------------------
    // Re-probes Full Disk Access; a grant after a completed scan starts a new scan.
    void refreshFullDiskAccess();
    // Starts a scan when idle; returns at once.
    void startScan();
    // Stores that the onboarding was completed and closes its sheet.
    void completeOnboarding();
    // The items that pass the search text and the minimum age, in `items` order.
    // Like `groups`, remade only when what it is made from changed since the
    // last read: the views that read it after one change share one pass.
    QList<CleanItem> visibleItems() const;
    // How many passes over `items` the reads of `visibleItems` made; tests count them.
    quint64 filterPasses() const { return filter_.passes(); }
    // The visible items grouped by category, largest group first, each sorted by `sortOrder`.
    QList<ItemGroup> groups() const;
    // A search text or a minimum age is in force.
    bool isFiltering() const;
    // Selected items, visible or not, in `items` order.
    QList<CleanItem> selectedItems() const;
    qint64 selectedBytes() const;
    qint64 totalBytes() const;
    // Selection operations of the rows, headers and footer.
    void setSelected(const CleanItem& item, bool selected);
    void setItemsSelected(const QList<CleanItem>& items, bool selected);
    // Adds the visible items of known size that are not marked review.
    void selectRegenerable();
    void selectVisible();
    void deselectAll();
    void toggleCollapsed(Category category);
    // Ignores the item now and in every later scan.
    void ignore(const CleanItem& item);
    // Stops ignoring an id; the item returns at the next scan.
    void unignore(const QString& id);

    // --- Cleanup -------------------------------------------------------------
    // Shows the delete confirmation when something is selected.
    void requestDelete();
    // Starts the cleanup of the selected items when idle; returns at once.
    void performDelete();
    // Bytes freed by all past permanent deletions, and by every emptying of
    // the Trash also where the rest went to the Trash.
    qint64 freedSoFar() const;

    // --- Low space -----------------------------------------------------------
    // Refreshes the volume figures and posts one notification per low-space
    // episode; an episode whose notice nothing could show is tried again.
    void checkLowSpace();
    // The threshold in bytes; none when it lies outside the 64-bit range (never reached).
    std::optional<qint64> lowSpaceThreshold() const;

    // --- Updates ---------------------------------------------------------------
    // The automatic check (once per run, honours the skipped version) or a
    // check the user started; an offered release lands in `availableUpdate`.
    // The future is fulfilled on the GUI thread.
    QFuture<Updater::Outcome> checkForUpdates(bool userInitiated);
    // The Help menu's check: an offer shows in the banner; otherwise
    // `updateAlert` carries the texts of the alert to show.
    void checkForUpdatesFromMenu();
    // Stores the offered version as skipped and hides the banner.
    void skipUpdate();
    // Hides the banner for this run.
    void dismissUpdate();

signals:
    // One per field, sent after the field changed (for `history` and
    // `summary`, after every assignment); the views read the getter again.
    void tabChanged();
    void phaseChanged();
    void progressMessageChanged();
    void progressFractionChanged();
    void itemsChanged();
    void selectionChanged();
    void collapsedChanged();
    void warningsChanged();
    void needsFullDiskAccessChanged();
    void hasScannedChanged();
    void diskChanged();
    void showDeleteConfirmationChanged();
    void summaryChanged();
    void showOnboardingChanged();
    void showHistoryChanged();
    void fullDiskAccessChanged();
    void availableUpdateChanged();
    void didAutoCheckUpdateChanged();
    void searchTextChanged();
    void minAgeDaysChanged();
    void sortOrderChanged();
    void moveToTrashChanged();
    void projectRootsChanged();
    void largeThresholdMBChanged();
    void downloadsDaysChanged();
    void tempDaysChanged();
    void wholeHomeChanged();
    void ignoredChanged();
    void ignoredNamesChanged();
    void historyChanged();
    void showMenuBarChanged();
    void lowSpaceAlertChanged();
    void lowSpaceGBChanged();
    void languageChanged();
    void launchAtLoginChanged();
    void lowSpaceNotifiedChanged();
    // The Help menu's check ended without an offer: the window shows an alert
    // with this message and informative text and no extra buttons.
    void updateAlert(const QString& message, const QString& informativeText);

private:
    struct CleanupRun;

    template <typename T>
    bool assign(T& field, T value, void (AppModel::*changed)());
    template <typename T>
    void assignStored(T& field, T value, void (AppModel::*changed)(), StoredSettings::Key key);

    void readSettings();

    void setPhase(Phase phase);
    void setProgress(const QString& message, std::optional<double> fraction);
    void setProgressMessage(const QString& message);
    void setItems(QList<CleanItem> items);
    void setSelection(QSet<QString> selection);
    void setWarnings(QStringList warnings);
    void setDisk(DiskInfo disk);
    void setFullDiskAccess(bool granted);
    void setLowSpaceNotified(bool notified);
    // The items picked from `items`, in the order `sortOrder` gives them (a stable sort).
    QList<CleanItem> sortedItems(const QList<CleanItem>& items, QList<qsizetype> picks) const;

    void applyScanProgress(quint64 run, const QString& message, std::optional<double> fraction);
    void finishScan(quint64 run, const ScanResult& result);
    void applyCleanupProgress(quint64 run, const QString& message);
    void remeasureAfterCleanup(std::shared_ptr<CleanupRun> cleanup, Deleter::Outcome outcome);
    void finishCleanup(const CleanupRun& cleanup, const QList<CleanItem>& remeasured);

    Services services_;
    StoredSettings settings_;
    QThreadPool pool_;
    std::unique_ptr<Updater> updater_;
    QTimer* monitor_ = nullptr;
    quint64 currentRun_ = 0; // tags the scan or cleanup whose reports are applied

    Tab tab_ = Tab::clean;
    DiskMapModel diskMap_;
    Phase phase_ = Phase::idle;
    QString progressMessage_;
    std::optional<double> progressFraction_;
    QList<CleanItem> items_;
    QSet<QString> selection_;
    QStringList selectionTurned_;
    QSet<Category> collapsed_;
    QStringList warnings_;
    bool needsFullDiskAccess_ = false;
    bool hasScanned_ = false;
    DiskInfo disk_;
    bool showDeleteConfirmation_ = false;
    std::optional<DeleteSummary> summary_;
    bool showOnboarding_ = false;
    bool showHistory_ = false;
    bool fullDiskAccess_ = false;
    std::optional<Release> availableUpdate_;
    bool didAutoCheckUpdate_ = false;
    QString searchText_;
    int minAgeDays_ = 0;
    SortOrder sortOrder_ = SortOrder::size;
    // The stored settings: read at creation, each with the default of its key.
    bool moveToTrash_ = false;
    QStringList projectRoots_;
    qint64 largeThresholdMB_ = 0;
    qint64 downloadsDays_ = 0;
    qint64 tempDays_ = 0;
    bool wholeHome_ = false;
    QSet<QString> ignored_;
    QMap<QString, QString> ignoredNames_;
    QList<HistoryEntry> history_;
    bool showMenuBar_ = false;
    bool lowSpaceAlert_ = false;
    qint64 lowSpaceGB_ = 0;
    QString language_;
    bool launchAtLogin_ = false;
    bool lowSpaceNotified_ = false;
    // Counts low-space episodes, so that a notice's late outcome reaches only its own.
    quint64 lowSpaceEpisode_ = 0;

    // The derived lists as last read, with what they were made from.
    mutable ItemFilter filter_;
    struct Grouped {
        QList<CleanItem> visible; // shares the list the groups were made of
        SortOrder order = SortOrder::size;
        QList<ItemGroup> groups;
    };
    mutable std::optional<Grouped> grouped_;
};

// Stores a value and tells the views, only when it differs from the old one.
template <typename T>
bool AppModel::assign(T& field, T value, void (AppModel::*changed)())
{
    if (field == value)
        return false;
    field = std::move(value);
    emit(this->*changed)();
    return true;
}
