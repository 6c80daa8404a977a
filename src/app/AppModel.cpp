#include "AppModel.h"

#include "platform/Notifier.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/LoginItem.h"
#include "platform/SettingsStore.h"
#include "probes/FullDiskAccess.h"

#include <QDir>
#include <QSettings>
#include <QTimer>
#include <algorithm>

namespace {

// Keys of the stored settings.
const QString moveToTrashKey = QStringLiteral("moveToTrash");
const QString projectRootsKey = QStringLiteral("projectRoots");
const QString largeThresholdKey = QStringLiteral("largeThresholdMB");
const QString downloadsDaysKey = QStringLiteral("downloadsDays");
const QString tempDaysKey = QStringLiteral("tempDays");
const QString wholeHomeKey = QStringLiteral("wholeHome");
const QString ignoredKey = QStringLiteral("ignored");
const QString ignoredNamesKey = QStringLiteral("ignoredNames");
const QString historyKey = QStringLiteral("history");
const QString showMenuBarKey = QStringLiteral("showMenuBar");
const QString lowSpaceAlertKey = QStringLiteral("lowSpaceAlert");
const QString lowSpaceGBKey = QStringLiteral("lowSpaceGB");
const QString languageKey = QStringLiteral("language");
const QString onboardingDoneKey = QStringLiteral("onboardingDone");
const QString migratedKey = QStringLiteral("migratedFromQuillabrenz");

constexpr std::chrono::seconds lowSpaceInterval{300};

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return true;
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}

// The loose Boolean read: a Boolean as it is, a number when it is not zero, a
// text that says "yes" or "true" or holds a non-zero integer; false otherwise.
bool looseBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isInteger(value))
        return value.toLongLong() != 0;
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("yes") || text == QLatin1String("true"))
            return true;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok && number != 0;
    }
    return false;
}

// The strict reads: the stored object only when it has the expected type.
bool strictBool(const QVariant& value, bool fallback)
{
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

qint64 strictInteger(const QVariant& value, qint64 fallback)
{
    return isInteger(value) ? value.toLongLong() : fallback;
}

// A list whose every member is a text; none otherwise.
std::optional<QStringList> stringArray(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QStringList result;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

// A text, or the text of a number.
std::optional<QString> stringValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isInteger(value))
        return QString::number(value.toLongLong());
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble());
    return std::nullopt;
}

// Code-point order, no locale rules: capitals before small letters.
bool codePointLess(const QString& a, const QString& b)
{
    return a.toUcs4() < b.toUcs4();
}

// A stored folder as a directory location: relative texts are taken from the
// working folder, a trailing slash is dropped.
QString directoryPath(const QString& stored)
{
    return FS::standardized(QDir::current().absoluteFilePath(stored));
}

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

    settings = SettingsStore::application();
    updater = std::make_unique<Updater>(services.updateBaseURL, services.updateTimeout);

    m_disk = services.currentDisk();
    m_fullDiskAccess = services.fullDiskAccessGranted();
    readSettings();
    m_launchAtLogin = services.loginItemEnabled();
    migrateLegacySettings();
    m_showOnboarding = !m_fullDiskAccess && !looseBool(settings->value(onboardingDoneKey));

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

QStringList AppModel::loadProjectRoots(const QSettings& store)
{
    if (const std::optional<QStringList> stored = stringArray(store.value(projectRootsKey))) {
        QStringList roots;
        for (const QString& path : *stored)
            roots.append(directoryPath(path));
        return roots;
    }
    static const QStringList candidates{
        QStringLiteral("workspaces"), QStringLiteral("Projects"), QStringLiteral("Developer"),
        QStringLiteral("repositories"), QStringLiteral("code"), QStringLiteral("src"),
        QStringLiteral("dev"), QStringLiteral("git"),
    };
    QStringList roots;
    for (const QString& candidate : candidates) {
        const QString path = FS::homeURL(candidate);
        if (FS::isDirectory(path))
            roots.append(path);
    }
    return roots;
}

QList<HistoryEntry> AppModel::loadHistory(const QSettings& store)
{
    const QVariant stored = store.value(historyKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return HistoryEntry::decodeList(stored.toByteArray()).value_or(QList<HistoryEntry>{});
}

void AppModel::readSettings()
{
    m_moveToTrash = looseBool(settings->value(moveToTrashKey));
    m_projectRoots = loadProjectRoots(*settings);
    m_largeThresholdMB = strictInteger(settings->value(largeThresholdKey), 1000);
    m_downloadsDays = strictInteger(settings->value(downloadsDaysKey), 90);
    m_tempDays = strictInteger(settings->value(tempDaysKey), 3);
    m_wholeHome = strictBool(settings->value(wholeHomeKey), true);
    const QStringList ignored = stringArray(settings->value(ignoredKey)).value_or(QStringList{});
    m_ignored = QSet<QString>(ignored.begin(), ignored.end());
    const QVariant names = settings->value(ignoredNamesKey);
    if (names.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = names.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().typeId() != QMetaType::QString) {
                m_ignoredNames.clear();
                break;
            }
            m_ignoredNames.insert(it.key(), it.value().toString());
        }
    }
    m_history = loadHistory(*settings);
    m_showMenuBar = strictBool(settings->value(showMenuBarKey), true);
    m_lowSpaceAlert = looseBool(settings->value(lowSpaceAlertKey));
    m_lowSpaceGB = strictInteger(settings->value(lowSpaceGBKey), 20);
    m_language = stringValue(settings->value(languageKey)).value_or(QStringLiteral("system"));
}

void AppModel::migrateLegacySettings()
{
    if (looseBool(settings->value(migratedKey)))
        return;
    // Stored before anything is copied, so an interrupted start never copies twice.
    writeValue(migratedKey, true);
    const std::unique_ptr<QSettings> legacy = SettingsStore::legacySuite();
    legacy->allKeys(); // reads the file, which sets the status
    if (legacy->status() != QSettings::NoError)
        return;
    static const QStringList keys{moveToTrashKey, projectRootsKey, largeThresholdKey,
                                  downloadsDaysKey, tempDaysKey, wholeHomeKey};
    for (const QString& key : keys) {
        if (!settings->contains(key) && legacy->contains(key))
            settings->setValue(key, legacy->value(key));
    }
    settings->sync();
}

void AppModel::writeValue(const QString& key, const QVariant& value)
{
    settings->setValue(key, value);
    settings->sync();
}

void AppModel::writeIgnored()
{
    QStringList sorted(m_ignored.begin(), m_ignored.end());
    std::sort(sorted.begin(), sorted.end(), codePointLess);
    writeValue(ignoredKey, sorted);
}

void AppModel::writeIgnoredNames()
{
    QVariantMap map;
    for (auto it = m_ignoredNames.begin(); it != m_ignoredNames.end(); ++it)
        map.insert(it.key(), it.value());
    writeValue(ignoredNamesKey, map);
}

void AppModel::writeHistory()
{
    if (const std::optional<QByteArray> data = HistoryEntry::encodeList(m_history)) {
        writeValue(historyKey, *data);
    } else {
        settings->remove(historyKey);
        settings->sync();
    }
}

// --- Field setters --------------------------------------------------------------

// The field takes the value first and the key is written from it, also when
// nothing changed; the views hear only of a change.
template <typename T>
void AppModel::assignStored(T& field, T value, void (AppModel::*changed)(), const QString& key)
{
    const bool isChange = field != value;
    field = std::move(value);
    writeValue(key, QVariant::fromValue(field));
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
    assignStored(m_moveToTrash, value, &AppModel::moveToTrashChanged, moveToTrashKey);
}

void AppModel::setProjectRoots(const QStringList& roots)
{
    assignStored(m_projectRoots, roots, &AppModel::projectRootsChanged, projectRootsKey);
}

void AppModel::setLargeThresholdMB(qint64 value)
{
    assignStored(m_largeThresholdMB, value, &AppModel::largeThresholdMBChanged, largeThresholdKey);
}

void AppModel::setDownloadsDays(qint64 value)
{
    assignStored(m_downloadsDays, value, &AppModel::downloadsDaysChanged, downloadsDaysKey);
}

void AppModel::setTempDays(qint64 value)
{
    assignStored(m_tempDays, value, &AppModel::tempDaysChanged, tempDaysKey);
}

void AppModel::setWholeHome(bool value)
{
    assignStored(m_wholeHome, value, &AppModel::wholeHomeChanged, wholeHomeKey);
}

void AppModel::setIgnored(const QSet<QString>& ids)
{
    const bool changed = m_ignored != ids;
    m_ignored = ids;
    writeIgnored();
    if (changed)
        emit ignoredChanged();
}

void AppModel::setIgnoredNames(const QMap<QString, QString>& names)
{
    const bool changed = m_ignoredNames != names;
    m_ignoredNames = names;
    writeIgnoredNames();
    if (changed)
        emit ignoredNamesChanged();
}

void AppModel::setHistory(const QList<HistoryEntry>& entries)
{
    m_history = entries;
    writeHistory();
    emit historyChanged();
}

void AppModel::setShowMenuBar(bool value)
{
    assignStored(m_showMenuBar, value, &AppModel::showMenuBarChanged, showMenuBarKey);
}

void AppModel::setLowSpaceAlert(bool value)
{
    assignStored(m_lowSpaceAlert, value, &AppModel::lowSpaceAlertChanged, lowSpaceAlertKey);
    // Every assignment of true asks again; the answer changes nothing here.
    if (m_lowSpaceAlert && services.notifier)
        services.notifier->requestAuthorization();
}

void AppModel::setLowSpaceGB(qint64 value)
{
    assignStored(m_lowSpaceGB, value, &AppModel::lowSpaceGBChanged, lowSpaceGBKey);
}

void AppModel::setLanguage(const QString& value)
{
    assignStored(m_language, value, &AppModel::languageChanged, languageKey);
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
