#include "StoredSettings.h"

#include "model/FS.h"
#include "model/L10n.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace {

using Key = StoredSettings::Key;

// How a stored object is read.
enum class Rule {
    looseBool,     // a Boolean, a number that is not zero, a text "yes"/"true" or of a non-zero integer
    strictBool,    // a Boolean only
    strictInteger, // an integer only
    text,          // a text, or the text of a number
    strictText,    // a text only
    textList,      // a list of texts only
    textMap,       // a map of texts to texts only
    folderList,    // a list of texts only, each made a folder path
    data,          // data only
};

struct Setting {
    Key key;
    QLatin1StringView name;
    Rule rule;
    QVariant fallback; // what an absent or unusable value gives
};

// Every key the settings file holds for this version, in the order the model
// reads them. "projectRoots" falls back on the built-in folders that exist.
const Setting settingsTable[] = {
    {Key::moveToTrash, QLatin1StringView("moveToTrash"), Rule::looseBool, false},
    {Key::projectRoots, QLatin1StringView("projectRoots"), Rule::folderList, {}},
    {Key::largeThresholdMB, QLatin1StringView("largeThresholdMB"), Rule::strictInteger, qint64(1000)},
    {Key::downloadsDays, QLatin1StringView("downloadsDays"), Rule::strictInteger, qint64(90)},
    {Key::tempDays, QLatin1StringView("tempDays"), Rule::strictInteger, qint64(3)},
    {Key::wholeHome, QLatin1StringView("wholeHome"), Rule::strictBool, true},
    {Key::ignored, QLatin1StringView("ignored"), Rule::textList, QStringList()},
    {Key::ignoredNames, QLatin1StringView("ignoredNames"), Rule::textMap, QVariantMap()},
    {Key::history, QLatin1StringView("history"), Rule::data, {}},
    {Key::showMenuBar, QLatin1StringView("showMenuBar"), Rule::strictBool, true},
    {Key::lowSpaceAlert, QLatin1StringView("lowSpaceAlert"), Rule::looseBool, false},
    {Key::lowSpaceGB, QLatin1StringView("lowSpaceGB"), Rule::strictInteger, qint64(20)},
    {Key::language, QLatin1StringView("language"), Rule::text, QStringLiteral("system")},
    {Key::onboardingDone, QLatin1StringView("onboardingDone"), Rule::looseBool, false},
    {Key::skippedUpdateVersion, QLatin1StringView("skippedUpdateVersion"), Rule::strictText, {}},
    {Key::migratedFromQuillabrenz, QLatin1StringView("migratedFromQuillabrenz"), Rule::looseBool, false},
};

const Setting& settingOf(Key key)
{
    return *std::find_if(std::begin(settingsTable), std::end(settingsTable),
                         [key](const Setting& setting) { return setting.key == key; });
}

QString nameOf(Key key)
{
    return settingOf(key).name;
}

// The settings the migration copies from the older suite, in this order.
const Key migratedKeys[] = {Key::moveToTrash, Key::projectRoots, Key::largeThresholdMB,
                            Key::downloadsDays, Key::tempDays, Key::wholeHome};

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

// A map whose every value is a text; none otherwise.
std::optional<QVariantMap> stringMap(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    for (const QVariant& element : map)
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
    return map;
}

// A stored folder as a directory location: relative texts are taken from the
// working folder, a trailing slash is dropped.
QString directoryPath(const QString& stored)
{
    return FS::standardized(QDir::current().absoluteFilePath(stored));
}

// The folders searched for projects when none are stored: those of these that exist.
QStringList builtInProjectRoots()
{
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

// The stored object read by the key's rule: the value, or the key's fallback.
QVariant readByRule(const SettingsStore& file, Key key)
{
    const Setting& setting = settingOf(key);
    const QVariant stored = file.value(setting.name);
    switch (setting.rule) {
    case Rule::looseBool:
        return file.contains(setting.name) ? looseBool(stored) : setting.fallback;
    case Rule::strictBool:
        return stored.typeId() == QMetaType::Bool ? stored : setting.fallback;
    case Rule::strictInteger:
        return isInteger(stored) ? QVariant(stored.toLongLong()) : setting.fallback;
    case Rule::text:
        return stringValue(stored).value_or(setting.fallback.toString());
    case Rule::strictText:
        return stored.typeId() == QMetaType::QString ? stored : setting.fallback;
    case Rule::textList:
        return stringArray(stored).value_or(setting.fallback.toStringList());
    case Rule::textMap:
        return stringMap(stored).value_or(setting.fallback.toMap());
    case Rule::folderList: {
        const std::optional<QStringList> folders = stringArray(stored);
        if (!folders)
            return builtInProjectRoots();
        QStringList roots;
        for (const QString& path : *folders)
            roots.append(directoryPath(path));
        return roots;
    }
    case Rule::data:
        return stored.typeId() == QMetaType::QByteArray ? stored : setting.fallback;
    }
    return setting.fallback;
}

QSet<QUuid> idsOfEntries(const QList<HistoryEntry>& entries)
{
    QSet<QUuid> ids;
    ids.reserve(entries.size());
    for (const HistoryEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

// The history as a write stores it: what the file holds (`stored`) without the
// entries removed here since `base`, then the entries added here since. A file
// that holds no readable history tells nothing to merge with: `ours` stands.
QList<HistoryEntry> mergedHistory(const QVariant& stored, const QSet<QUuid>& base, const QList<HistoryEntry>& ours)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return ours;
    const std::optional<HistoryEntry::Decoded> decoded = HistoryEntry::decodeList(stored.toByteArray());
    if (!decoded)
        return ours;
    const QList<HistoryEntry>& theirs = decoded->entries;
    const QSet<QUuid> kept = idsOfEntries(ours);
    QList<HistoryEntry> merged;
    merged.reserve(theirs.size() + ours.size());
    QSet<QUuid> present;
    for (const HistoryEntry& entry : theirs) {
        if (base.contains(entry.id) && !kept.contains(entry.id))
            continue; // removed here
        merged.append(entry);
        present.insert(entry.id);
    }
    for (const HistoryEntry& entry : ours) {
        // An entry of `base` that the file lacks was removed by the other writer.
        if (!base.contains(entry.id) && !present.contains(entry.id))
            merged.append(entry);
    }
    return merged;
}

// The ignored items as a write stores them, by the same rule.
QSet<QString> mergedIgnored(const QVariant& stored, const QSet<QString>& base, const QSet<QString>& ours)
{
    const std::optional<QStringList> theirs = stringArray(stored);
    if (!theirs)
        return ours;
    return (QSet<QString>(theirs->begin(), theirs->end()) - (base - ours)) | (ours - base);
}

// The names of the ignored items, by the same rule; a name changed here replaces the file's.
QVariantMap mergedIgnoredNames(const QVariant& stored, const QMap<QString, QString>& base,
                               const QMap<QString, QString>& ours)
{
    QVariantMap merged;
    const std::optional<QVariantMap> theirs = stringMap(stored);
    if (theirs) {
        merged = *theirs;
        for (auto it = base.begin(); it != base.end(); ++it)
            if (!ours.contains(it.key()))
                merged.remove(it.key());
    }
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!theirs || !base.contains(it.key()) || base.value(it.key()) != it.value())
            merged.insert(it.key(), it.value());
    return merged;
}

// Code-point order, no locale rules: capitals before small letters.
QStringList codePointSorted(const QSet<QString>& ids)
{
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return sorted;
}

}

StoredSettings::StoredSettings() : StoredSettings(SettingsStore::application()) {}

StoredSettings::StoredSettings(std::unique_ptr<SettingsStore> given) : file_(std::move(given)) {}

StoredSettings::StoredSettings(StoredSettings&& other) noexcept = default;

StoredSettings::~StoredSettings() = default;

QVariant StoredSettings::valueOf(Key key) const
{
    return readByRule(*file_, key);
}

bool StoredSettings::flag(Key key) const
{
    return valueOf(key).toBool();
}

qint64 StoredSettings::integer(Key key) const
{
    return valueOf(key).toLongLong();
}

QString StoredSettings::text(Key key) const
{
    return valueOf(key).toString();
}

QStringList StoredSettings::projectRoots() const
{
    return loadProjectRoots(*file_);
}

QSet<QString> StoredSettings::ignored() const
{
    const QStringList ids = valueOf(Key::ignored).toStringList();
    ignoredBase_ = QSet<QString>(ids.begin(), ids.end());
    return *ignoredBase_;
}

QMap<QString, QString> StoredSettings::ignoredNames() const
{
    QMap<QString, QString> names;
    const QVariantMap stored = valueOf(Key::ignoredNames).toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        names.insert(it.key(), it.value().toString());
    ignoredNamesBase_ = names;
    return names;
}

QList<HistoryEntry> StoredSettings::history() const
{
    QList<HistoryEntry> entries = loadHistory(*file_);
    historyBase_ = idsOfEntries(entries);
    return entries;
}

std::optional<QString> StoredSettings::skippedUpdateVersion()
{
    file_->reload();
    const QVariant skipped = valueOf(Key::skippedUpdateVersion);
    return skipped.isValid() ? std::optional<QString>(skipped.toString()) : std::nullopt;
}

std::optional<bool> StoredSettings::showMenuBarAsStored()
{
    file_->reload();
    const QVariant stored = file_->value(nameOf(Key::showMenuBar));
    return stored.typeId() == QMetaType::Bool ? std::optional<bool>(stored.toBool()) : std::nullopt;
}

void StoredSettings::migrateFromLegacySuite()
{
    if (valueOf(Key::migratedFromQuillabrenz).toBool())
        return;
    write(Key::migratedFromQuillabrenz, true);
    // A suite that cannot be read as a whole copies nothing; it is never written.
    const std::unique_ptr<SettingsStore> legacy = SettingsStore::legacySuite();
    if (legacy->state() != SettingsStore::State::read)
        return;
    QStringList keys;
    for (const Key key : migratedKeys)
        keys.append(nameOf(key));
    // Copied as the older suite holds them, and only where this file has nothing.
    file_->copyAbsent(*legacy, keys);
}

void StoredSettings::write(Key key, const QVariant& value)
{
    file_->setValue(nameOf(key), value);
}

void StoredSettings::writeIgnored(const QSet<QString>& ids)
{
    if (!ignoredBase_)
        ignored();
    file_->merge(nameOf(Key::ignored), [base = *ignoredBase_, ids](const QVariant& stored) {
        return std::optional<QVariant>(codePointSorted(mergedIgnored(stored, base, ids)));
    });
    ignoredBase_ = ids;
}

void StoredSettings::writeIgnoredNames(const QMap<QString, QString>& names)
{
    if (!ignoredNamesBase_)
        ignoredNames();
    file_->merge(nameOf(Key::ignoredNames), [base = *ignoredNamesBase_, names](const QVariant& stored) {
        return std::optional<QVariant>(mergedIgnoredNames(stored, base, names));
    });
    ignoredNamesBase_ = names;
}

void StoredSettings::writeHistory(const QList<HistoryEntry>& entries)
{
    if (!historyBase_)
        history();
    file_->merge(
        nameOf(Key::history),
        [base = *historyBase_, entries](const QVariant& stored) {
            const std::optional<QByteArray> data = HistoryEntry::encodeList(mergedHistory(stored, base, entries));
            return data ? std::optional<QVariant>(*data) : std::nullopt;
        },
        // What cannot be read of the stored history is kept before the write replaces it.
        [](const QVariant& stored) {
            if (stored.typeId() != QMetaType::QByteArray)
                return true;
            const std::optional<HistoryEntry::Decoded> decoded = HistoryEntry::decodeList(stored.toByteArray());
            return !decoded || decoded->skipped > 0;
        });
    historyBase_ = idsOfEntries(entries);
}

QStringList StoredSettings::loadProjectRoots(const SettingsStore& file)
{
    return readByRule(file, Key::projectRoots).toStringList();
}

QList<HistoryEntry> StoredSettings::loadHistory(const SettingsStore& file)
{
    const QVariant data = readByRule(file, Key::history);
    if (!data.isValid())
        return {};
    const std::optional<HistoryEntry::Decoded> decoded = HistoryEntry::decodeList(data.toByteArray());
    return decoded ? decoded->entries : QList<HistoryEntry>{};
}

bool StoredSettings::writePending()
{
    return file_->writePending();
}

void StoredSettings::installLanguageReader() const
{
    // L10n applies its own rule to the stored object: only "it" and "en" choose.
    L10n::setStoredLanguageReader([stored = file_->value(nameOf(Key::language))] { return stored; });
}
