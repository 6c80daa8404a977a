/*
 * Builds the model and implements its plain field setters. The constructor replaces any service a
 * test left empty with the real one, builds the updater, probes the disk and access, reads every
 * stored setting, decides the onboarding sheet, and then starts the low-space timer with one check
 * queued for the event loop. Setters go through assign, which signals on change only, or
 * assignStored, which also rewrites the key on every call. The ignored ids, their names and the
 * history use the store's own writers under the same rules. The destructor cancels update checks
 * before waiting for pool work.
 */
#include "AppModel.h"

#include "platform/Notifier.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/LoginItem.h"
#include "probes/FullDiskAccess.h"

#include <QTimer>

namespace {

// The period of the repeating low-space check that follows the first, queued one.
constexpr std::chrono::seconds lowSpaceInterval{300};

}

// Each lambda forwards to the real subsystem. A scan builds a new Scanner per call around the
// caller's report callback. The notifier, updateBaseURL and updateTimeout keep their defaults.
AppModel::Services AppModel::Services::standard()
{
    Services services;
    services.scan = [](const ScanOptions& options, const Scanner::Report& report) {
        Scanner scanner(report);
        return scanner.scan(options);
    };
    services.deleteItems = [](const QList<CleanItem>& items, Disposal disposal, const QStringList& projectRoots,
                              const Deleter::Progress& progress) {
        return Deleter::deleteItems(items, disposal, projectRoots, progress);
    };
    services.totalSize = [](const QStringList& paths) { return FS::totalSize(paths); };
    services.currentDisk = [] { return DiskInfo::current(); };
    services.fullDiskAccessGranted = [] { return FullDiskAccess::isGranted(); };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    services.loginItemEnabled = [] { return LoginItem::isEnabled(); };
    services.setLoginItemEnabled = [](bool enabled) { return LoginItem::setEnabled(enabled); };
    return services;
}

AppModel::AppModel(QObject* parent) : AppModel(Services::standard(), parent) {}

AppModel::AppModel(Services given, QObject* parent) : AppModel(std::move(given), StoredSettings(), parent) {}

AppModel::AppModel(Services given, StoredSettings settings, QObject* parent)
    : QObject(parent), services_(std::move(given)), settings_(std::move(settings))
{
    // A test replaces only what it fakes; the rest is the real thing.
    const Services standard = Services::standard();
    // An empty std::function tests false, so only unset services are replaced. The notifier is not
    // filled, so a model given none posts nothing.
    const auto fill = [](auto& given, const auto& real) {
        if (!given)
            given = real;
    };
    fill(services_.scan, standard.scan);
    fill(services_.deleteItems, standard.deleteItems);
    fill(services_.totalSize, standard.totalSize);
    fill(services_.currentDisk, standard.currentDisk);
    fill(services_.fullDiskAccessGranted, standard.fullDiskAccessGranted);
    fill(services_.now, standard.now);
    fill(services_.loginItemEnabled, standard.loginItemEnabled);
    fill(services_.setLoginItemEnabled, standard.setLoginItemEnabled);

    // Built after filling, from the given base URL and timeout; an empty URL means the product's
    // site.
    updater_ = std::make_unique<Updater>(services_.updateBaseURL, services_.updateTimeout);

    // These probes go through the filled services, so a test's fakes answer them.
    disk_ = services_.currentDisk();
    fullDiskAccess_ = services_.fullDiskAccessGranted();
    readSettings();
    launchAtLogin_ = services_.loginItemEnabled();
    settings_.migrateFromLegacySuite();
    // For example, access false with onboardingDone unset shows the sheet; either granted access
    // or a completed onboarding suppresses it.
    showOnboarding_ = !fullDiskAccess_ && !settings_.flag(StoredSettings::Key::onboardingDone);

    // Parented to the model, so it is deleted with it.
    monitor_ = new QTimer(this);
    monitor_->setInterval(lowSpaceInterval);
    connect(monitor_, &QTimer::timeout, this, &AppModel::checkLowSpace);
    monitor_->start();
    // The first check waits for the event loop: whoever made the model (the
    // shell, whose tray icon shows the notice where the desktop has no
    // notification service) is complete by then, so the notice is not lost.
    QMetaObject::invokeMethod(this, &AppModel::checkLowSpace, Qt::QueuedConnection);
}

AppModel::~AppModel()
{
    // Running update checks end cancelled before anything of the model goes away.
    updater_.reset();
    // Scan, cleanup and measuring tasks hold this object: wait for them. Their
    // queued results are dropped with the object.
    pool_.waitForDone();
}

// --- Settings -------------------------------------------------------------------

void AppModel::readSettings()
{
    using Key = StoredSettings::Key;
    // Runs in the constructor before any view can connect, so fields are assigned directly and no
    // change signal is emitted.
    moveToTrash_ = settings_.flag(Key::moveToTrash);
    projectRoots_ = settings_.projectRoots();
    largeThresholdMB_ = settings_.integer(Key::largeThresholdMB);
    downloadsDays_ = settings_.integer(Key::downloadsDays);
    tempDays_ = settings_.integer(Key::tempDays);
    wholeHome_ = settings_.flag(Key::wholeHome);
    ignored_ = settings_.ignored();
    ignoredNames_ = settings_.ignoredNames();
    history_ = settings_.history();
    showMenuBar_ = settings_.flag(Key::showMenuBar);
    lowSpaceAlert_ = settings_.flag(Key::lowSpaceAlert);
    lowSpaceGB_ = settings_.integer(Key::lowSpaceGB);
    language_ = settings_.text(Key::language);
}

// --- Field setters --------------------------------------------------------------

// The field takes the value first and the key is written from it, also when
// nothing changed; the views hear only of a change.
template <typename T>
void AppModel::assignStored(T& field, T value, void (AppModel::*changed)(), StoredSettings::Key key)
{
    // The comparison is taken before the move, which may leave value empty. For example,
    // setLowSpaceGB(15) when the field is already 15 rewrites the key but emits nothing.
    const bool isChange = field != value;
    field = std::move(value);
    // The key is written from the field's new value, wrapped in a QVariant of the field's own
    // type.
    settings_.write(key, QVariant::fromValue(field));
    if (isChange)
        emit(this->*changed)();
}

void AppModel::setTab(Tab tab)
{
    // Not stored: assign compares and signals, and nothing is written.
    assign(tab_, tab, &AppModel::tabChanged);
}

void AppModel::setShowDeleteConfirmation(bool show)
{
    assign(showDeleteConfirmation_, show, &AppModel::showDeleteConfirmationChanged);
}

void AppModel::setSummary(std::optional<DeleteSummary> summary)
{
    // Summaries have no equality: every assignment is news.
    summary_ = std::move(summary);
    emit summaryChanged();
}

void AppModel::setShowOnboarding(bool show)
{
    assign(showOnboarding_, show, &AppModel::showOnboardingChanged);
}

void AppModel::setShowHistory(bool show)
{
    assign(showHistory_, show, &AppModel::showHistoryChanged);
}

void AppModel::setAvailableUpdate(std::optional<Release> release)
{
    assign(availableUpdate_, std::move(release), &AppModel::availableUpdateChanged);
}

void AppModel::setSearchText(const QString& text)
{
    assign(searchText_, text, &AppModel::searchTextChanged);
}

void AppModel::setMinAgeDays(int days)
{
    assign(minAgeDays_, days, &AppModel::minAgeDaysChanged);
}

void AppModel::setSortOrder(SortOrder order)
{
    assign(sortOrder_, order, &AppModel::sortOrderChanged);
}

void AppModel::setMoveToTrash(bool value)
{
    assignStored(moveToTrash_, value, &AppModel::moveToTrashChanged, StoredSettings::Key::moveToTrash);
}

void AppModel::setProjectRoots(const QStringList& roots)
{
    assignStored(projectRoots_, roots, &AppModel::projectRootsChanged, StoredSettings::Key::projectRoots);
}

void AppModel::setLargeThresholdMB(qint64 value)
{
    assignStored(largeThresholdMB_, value, &AppModel::largeThresholdMBChanged, StoredSettings::Key::largeThresholdMB);
}

void AppModel::setDownloadsDays(qint64 value)
{
    assignStored(downloadsDays_, value, &AppModel::downloadsDaysChanged, StoredSettings::Key::downloadsDays);
}

void AppModel::setTempDays(qint64 value)
{
    assignStored(tempDays_, value, &AppModel::tempDaysChanged, StoredSettings::Key::tempDays);
}

void AppModel::setWholeHome(bool value)
{
    assignStored(wholeHome_, value, &AppModel::wholeHomeChanged, StoredSettings::Key::wholeHome);
}

void AppModel::setIgnored(const QSet<QString>& ids)
{
    // Same rule as assignStored: always written, signalled only on change. The store's dedicated
    // writer decides the stored form.
    const bool changed = ignored_ != ids;
    ignored_ = ids;
    settings_.writeIgnored(ignored_);
    if (changed)
        emit ignoredChanged();
}

void AppModel::setIgnoredNames(const QMap<QString, QString>& names)
{
    // QMap equality compares keys and values, so renaming one item counts as a change.
    const bool changed = ignoredNames_ != names;
    ignoredNames_ = names;
    settings_.writeIgnoredNames(ignoredNames_);
    if (changed)
        emit ignoredNamesChanged();
}

void AppModel::setHistory(const QList<HistoryEntry>& entries)
{
    // No comparison is made: the store is rewritten and historyChanged fires even for an identical
    // list.
    history_ = entries;
    settings_.writeHistory(history_);
    emit historyChanged();
}

void AppModel::setShowMenuBar(bool value)
{
    assignStored(showMenuBar_, value, &AppModel::showMenuBarChanged, StoredSettings::Key::showMenuBar);
}

void AppModel::setLowSpaceAlert(bool value)
{
    // The field is updated and stored before the permission request is made.
    assignStored(lowSpaceAlert_, value, &AppModel::lowSpaceAlertChanged, StoredSettings::Key::lowSpaceAlert);
    // Every assignment of true asks again; the answer changes nothing here.
    if (lowSpaceAlert_ && services_.notifier)
        services_.notifier->requestAuthorization();
}

void AppModel::setLowSpaceGB(qint64 value)
{
    assignStored(lowSpaceGB_, value, &AppModel::lowSpaceGBChanged, StoredSettings::Key::lowSpaceGB);
}

void AppModel::setLanguage(const QString& value)
{
    assignStored(language_, value, &AppModel::languageChanged, StoredSettings::Key::language);
}

void AppModel::setLaunchAtLogin(bool value)
{
    assign(launchAtLogin_, value, &AppModel::launchAtLoginChanged);
    // Told on every assignment, changed or not; the field is not reverted on failure.
    if (const std::optional<QString> error = services_.setLoginItemEnabled(value)) {
        // The failure message is appended to the existing warnings, so each failed call adds one
        // more line.
        setWarnings(warnings_
                    + QStringList{L10n::text(QStringLiteral("Non riesco a cambiare l'apertura all'accesso: "),
                                             QStringLiteral("Can't change launch at login: "))
                                  + *error});
    }
}

void AppModel::setPhase(Phase phase)
{
    assign(phase_, phase, &AppModel::phaseChanged);
}

void AppModel::setProgressMessage(const QString& message)
{
    assign(progressMessage_, message, &AppModel::progressMessageChanged);
}

void AppModel::setProgress(const QString& message, std::optional<double> fraction)
{
    // Two separate assignments: a listener to progressMessageChanged still sees the previous
    // fraction.
    setProgressMessage(message);
    assign(progressFraction_, fraction, &AppModel::progressFractionChanged);
}

void AppModel::setItems(QList<CleanItem> items)
{
    assign(items_, std::move(items), &AppModel::itemsChanged);
}

void AppModel::setSelection(QSet<QString> selection)
{
    // turned is the symmetric difference, with newly ticked ids first and then unticked ones. For
    // example, old {a,b} and new {b,c} give [c, a]. Order within each part follows set iteration.
    QStringList turned;
    for (const QString& id : std::as_const(selection)) {
        if (!selection_.contains(id))
            turned.append(id);
    }
    for (const QString& id : std::as_const(selection_)) {
        if (!selection.contains(id))
            turned.append(id);
    }
    // An identical selection emits nothing and keeps the previous selectionTurned.
    if (turned.isEmpty())
        return;
    selection_ = std::move(selection);
    selectionTurned_ = std::move(turned);
    emit selectionChanged();
}

void AppModel::setWarnings(QStringList warnings)
{
    assign(warnings_, std::move(warnings), &AppModel::warningsChanged);
}

void AppModel::setDisk(DiskInfo disk)
{
    // DiskInfo needs == for assign, so unchanged figures from a refresh emit nothing.
    assign(disk_, std::move(disk), &AppModel::diskChanged);
}

void AppModel::setFullDiskAccess(bool granted)
{
    assign(fullDiskAccess_, granted, &AppModel::fullDiskAccessChanged);
}

void AppModel::setLowSpaceNotified(bool notified)
{
    assign(lowSpaceNotified_, notified, &AppModel::lowSpaceNotifiedChanged);
}
