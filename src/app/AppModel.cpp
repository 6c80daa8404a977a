#include "AppModel.h"

#include "platform/Notifier.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/LoginItem.h"
#include "probes/FullDiskAccess.h"

#include <QTimer>

namespace {

constexpr std::chrono::seconds lowSpaceInterval{300};

}

AppModel::Services AppModel::Services::standard()
{
    Services services;
    services.scan = [](const ScanOptions& options, const Scanner::Report& report) {
        Scanner scanner(report);
        return scanner.scan(options);
    };
    services.deleteItems = [](const QList<CleanItem>& items, bool moveToTrash, const QStringList& projectRoots,
                              const Deleter::Progress& progress) {
        return Deleter::deleteItems(items, moveToTrash, projectRoots, progress);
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

AppModel::AppModel(Services given, QObject* parent) : QObject(parent), services(std::move(given))
{
    // A test replaces only what it fakes; the rest is the real thing.
    const Services standard = Services::standard();
    const auto fill = [](auto& given, const auto& real) {
        if (!given)
            given = real;
    };
    fill(services.scan, standard.scan);
    fill(services.deleteItems, standard.deleteItems);
    fill(services.totalSize, standard.totalSize);
    fill(services.currentDisk, standard.currentDisk);
    fill(services.fullDiskAccessGranted, standard.fullDiskAccessGranted);
    fill(services.now, standard.now);
    fill(services.loginItemEnabled, standard.loginItemEnabled);
    fill(services.setLoginItemEnabled, standard.setLoginItemEnabled);

    updater = std::make_unique<Updater>(services.updateBaseURL, services.updateTimeout);

    m_disk = services.currentDisk();
    m_fullDiskAccess = services.fullDiskAccessGranted();
    readSettings();
    m_launchAtLogin = services.loginItemEnabled();
    settings.migrateFromLegacySuite();
    m_showOnboarding = !m_fullDiskAccess && !settings.flag(StoredSettings::Key::onboardingDone);

    monitor = new QTimer(this);
    monitor->setInterval(lowSpaceInterval);
    connect(monitor, &QTimer::timeout, this, &AppModel::checkLowSpace);
    monitor->start();
    // The first check waits for the event loop: whoever made the model (the
    // shell, whose tray icon shows the notice where the desktop has no
    // notification service) is complete by then, so the notice is not lost.
    QMetaObject::invokeMethod(this, &AppModel::checkLowSpace, Qt::QueuedConnection);
}

AppModel::~AppModel()
{
    // Running update checks end cancelled before anything of the model goes away.
    updater.reset();
    // Scan, cleanup and measuring tasks hold this object: wait for them. Their
    // queued results are dropped with the object.
    pool.waitForDone();
}

// --- Settings -------------------------------------------------------------------

void AppModel::readSettings()
{
    using Key = StoredSettings::Key;
    m_moveToTrash = settings.flag(Key::moveToTrash);
    m_projectRoots = settings.projectRoots();
    m_largeThresholdMB = settings.integer(Key::largeThresholdMB);
    m_downloadsDays = settings.integer(Key::downloadsDays);
    m_tempDays = settings.integer(Key::tempDays);
    m_wholeHome = settings.flag(Key::wholeHome);
    m_ignored = settings.ignored();
    m_ignoredNames = settings.ignoredNames();
    m_history = settings.history();
    m_showMenuBar = settings.flag(Key::showMenuBar);
    m_lowSpaceAlert = settings.flag(Key::lowSpaceAlert);
    m_lowSpaceGB = settings.integer(Key::lowSpaceGB);
    m_language = settings.text(Key::language);
}

// --- Field setters --------------------------------------------------------------

// The field takes the value first and the key is written from it, also when
// nothing changed; the views hear only of a change.
template <typename T>
void AppModel::assignStored(T& field, T value, void (AppModel::*changed)(), StoredSettings::Key key)
{
    const bool isChange = field != value;
    field = std::move(value);
    settings.write(key, QVariant::fromValue(field));
    if (isChange)
        emit(this->*changed)();
}

void AppModel::setTab(Tab tab)
{
    assign(m_tab, tab, &AppModel::tabChanged);
}

void AppModel::setShowDeleteConfirmation(bool show)
{
    assign(m_showDeleteConfirmation, show, &AppModel::showDeleteConfirmationChanged);
}

void AppModel::setSummary(std::optional<DeleteSummary> summary)
{
    // Summaries have no equality: every assignment is news.
    m_summary = std::move(summary);
    emit summaryChanged();
}

void AppModel::setShowOnboarding(bool show)
{
    assign(m_showOnboarding, show, &AppModel::showOnboardingChanged);
}

void AppModel::setShowHistory(bool show)
{
    assign(m_showHistory, show, &AppModel::showHistoryChanged);
}

void AppModel::setAvailableUpdate(std::optional<Release> release)
{
    assign(m_availableUpdate, std::move(release), &AppModel::availableUpdateChanged);
}

void AppModel::setSearchText(const QString& text)
{
    assign(m_searchText, text, &AppModel::searchTextChanged);
}

void AppModel::setMinAgeDays(int days)
{
    assign(m_minAgeDays, days, &AppModel::minAgeDaysChanged);
}

void AppModel::setSortOrder(SortOrder order)
{
    assign(m_sortOrder, order, &AppModel::sortOrderChanged);
}

void AppModel::setMoveToTrash(bool value)
{
    assignStored(m_moveToTrash, value, &AppModel::moveToTrashChanged, StoredSettings::Key::moveToTrash);
}

void AppModel::setProjectRoots(const QStringList& roots)
{
    assignStored(m_projectRoots, roots, &AppModel::projectRootsChanged, StoredSettings::Key::projectRoots);
}

void AppModel::setLargeThresholdMB(qint64 value)
{
    assignStored(m_largeThresholdMB, value, &AppModel::largeThresholdMBChanged, StoredSettings::Key::largeThresholdMB);
}

void AppModel::setDownloadsDays(qint64 value)
{
    assignStored(m_downloadsDays, value, &AppModel::downloadsDaysChanged, StoredSettings::Key::downloadsDays);
}

void AppModel::setTempDays(qint64 value)
{
    assignStored(m_tempDays, value, &AppModel::tempDaysChanged, StoredSettings::Key::tempDays);
}

void AppModel::setWholeHome(bool value)
{
    assignStored(m_wholeHome, value, &AppModel::wholeHomeChanged, StoredSettings::Key::wholeHome);
}

void AppModel::setIgnored(const QSet<QString>& ids)
{
    const bool changed = m_ignored != ids;
    m_ignored = ids;
    settings.writeIgnored(m_ignored);
    if (changed)
        emit ignoredChanged();
}

void AppModel::setIgnoredNames(const QMap<QString, QString>& names)
{
    const bool changed = m_ignoredNames != names;
    m_ignoredNames = names;
    settings.writeIgnoredNames(m_ignoredNames);
    if (changed)
        emit ignoredNamesChanged();
}

void AppModel::setHistory(const QList<HistoryEntry>& entries)
{
    m_history = entries;
    settings.writeHistory(m_history);
    emit historyChanged();
}

void AppModel::setShowMenuBar(bool value)
{
    assignStored(m_showMenuBar, value, &AppModel::showMenuBarChanged, StoredSettings::Key::showMenuBar);
}

void AppModel::setLowSpaceAlert(bool value)
{
    assignStored(m_lowSpaceAlert, value, &AppModel::lowSpaceAlertChanged, StoredSettings::Key::lowSpaceAlert);
    // Every assignment of true asks again; the answer changes nothing here.
    if (m_lowSpaceAlert && services.notifier)
        services.notifier->requestAuthorization();
}

void AppModel::setLowSpaceGB(qint64 value)
{
    assignStored(m_lowSpaceGB, value, &AppModel::lowSpaceGBChanged, StoredSettings::Key::lowSpaceGB);
}

void AppModel::setLanguage(const QString& value)
{
    assignStored(m_language, value, &AppModel::languageChanged, StoredSettings::Key::language);
}

void AppModel::setLaunchAtLogin(bool value)
{
    assign(m_launchAtLogin, value, &AppModel::launchAtLoginChanged);
    // Told on every assignment, changed or not; the field is not reverted on failure.
    if (const std::optional<QString> error = services.setLoginItemEnabled(value)) {
        setWarnings(m_warnings
                    + QStringList{L10n::text(QStringLiteral("Non riesco a cambiare l'apertura all'accesso: "),
                                             QStringLiteral("Can't change launch at login: "))
                                  + *error});
    }
}

void AppModel::setPhase(Phase phase)
{
    assign(m_phase, phase, &AppModel::phaseChanged);
}

void AppModel::setProgressMessage(const QString& message)
{
    assign(m_progressMessage, message, &AppModel::progressMessageChanged);
}

void AppModel::setProgress(const QString& message, std::optional<double> fraction)
{
    setProgressMessage(message);
    assign(m_progressFraction, fraction, &AppModel::progressFractionChanged);
}

void AppModel::setItems(QList<CleanItem> items)
{
    assign(m_items, std::move(items), &AppModel::itemsChanged);
}

void AppModel::setSelection(QSet<QString> selection)
{
    assign(m_selection, std::move(selection), &AppModel::selectionChanged);
}

void AppModel::setWarnings(QStringList warnings)
{
    assign(m_warnings, std::move(warnings), &AppModel::warningsChanged);
}

void AppModel::setDisk(DiskInfo disk)
{
    assign(m_disk, std::move(disk), &AppModel::diskChanged);
}

void AppModel::setFullDiskAccess(bool granted)
{
    assign(m_fullDiskAccess, granted, &AppModel::fullDiskAccessChanged);
}

void AppModel::setLowSpaceNotified(bool notified)
{
    assign(m_lowSpaceNotified, notified, &AppModel::lowSpaceNotifiedChanged);
}
