// Simulators and simulator runtimes, as the simulator tool reports them.
#include "DevTools.h"

#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "probes/ToolWarnings.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// Passed as the time limit to both listing runs; a run whose result is not complete is never
// parsed, so it adds no rows.
constexpr std::chrono::seconds listingTimeLimit{30};

// Device and runtime identifiers become folder names and command arguments;
// the tool gives both as UUIDs, and anything else ("all", "../x", "-h") is
// not something to join to a path or hand to the tool's delete command.
bool isUUID(const QString& text)
{
    // Built once and reused. It requires 8-4-4-4-12 hexadecimal digits in either case, anchored at
    // both ends, so no extra text before or after the UUID can slip through.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// Gives the value only when it really is a string. A missing key, a number or a bool all give
// nullopt rather than a converted text; for example {"udid": 5} yields nullopt.
std::optional<QString> textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Only a real boolean counts. A missing "isAvailable" or "deletable" is nullopt, not false, so the
// callers' `== false` tests treat a missing key as "available" or "deletable".
std::optional<bool> boolOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Accepts the four integer types as they are. A double is truncated toward zero, but only after
// the range check below; strings, bools and missing keys give nullopt.
std::optional<qint64> numberOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The bounds sit just inside qint64's range of about ±9.22e18, so the cast cannot
        // overflow. The negated form also rejects NaN, for which both comparisons are false.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default: return std::nullopt;
    }
}

// The regex fixes the exact shape before QDateTime sees the text: seconds must be present, and so
// must a zone of Z, ±hh:mm or ±hhmm. A text with no zone, or a date alone, gives an invalid
// QDateTime. `fractional` picks the pattern that requires a dot followed by digits after the
// seconds.
QDateTime parseISO(const QString& text, bool fractional)
{
    static const QRegularExpression plain(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    static const QRegularExpression withFraction(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d+(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!(fractional ? withFraction : plain).match(text).hasMatch())
        return {};
    return QDateTime::fromString(text, fractional ? Qt::ISODateWithMs : Qt::ISODate);
}

}

namespace DevTools {

QString xcrunURL()
{
    return QStringLiteral("/usr/bin/xcrun");
}

QString simulatorDevicesDir()
{
    return FS::homeURL(QStringLiteral("Library/Developer/CoreSimulator/Devices"));
}

// Gives nullopt for a failed run, for output that is not valid JSON, and for a top-level value
// that is not an object, such as an array. Otherwise the whole object comes back as a variant map.
std::optional<QVariantMap> runJSON(const Shell::Result& result)
{
    if (!result.ok())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

// Keeps what follows the last dot, then turns the first dash into a space and the remaining dashes
// into dots: "com.apple.CoreSimulator.SimRuntime.iOS-17-2" gives "iOS-17-2", then
// ["iOS","17","2"], then "iOS 17.2". A piece with no dash is returned as it is.
QString runtimeDisplayName(const QString& identifier)
{
    const qsizetype dot = identifier.lastIndexOf('.');
    const QString last = dot < 0 ? identifier : identifier.mid(dot + 1);
    const QStringList parts = last.split('-');
    if (parts.size() < 2)
        return last;
    return parts.first() + ' ' + parts.mid(1).join('.');
}

// A string is tried first without fractional seconds, then with them. A string or a QDateTime is
// normalised to UTC; any other type, or an invalid value, gives nullopt.
std::optional<QDateTime> parseJSONDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        QDateTime date = parseISO(text, false);
        if (!date.isValid())
            date = parseISO(text, true);
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    return std::nullopt;
}

ProbeFindings simulatorItems(const QString& xcrun, const QString& devicesDir)
{
    // When the devices folder or the tool is missing, no command runs and the findings are empty,
    // with no warning either.
    if (!FS::isDirectory(devicesDir) || !FS::isExecutableFile(xcrun))
        return {};
    // A listing not read in full is said once: what it would have offered is missing.
    QStringList warnings;
    // Runs one listing. Only the first incomplete run adds a warning. An incomplete result yields
    // nullopt even if its partial output would parse, so a truncated listing contributes nothing.
    const auto listing = [&](const QStringList& args) {
        const Shell::Result result = Shell::run(xcrun, args, listingTimeLimit);
        if (!result.complete() && warnings.isEmpty()) {
            warnings << ToolWarnings::incompleteAnswer(
                result, QStringLiteral("Il programma dei simulatori"), QStringLiteral("The simulator tool"),
                QStringLiteral(": simulatori e runtime possono mancare dai risultati. Analizza di nuovo per vederli."),
                QStringLiteral(": simulators and runtimes may be missing from the results. Scan again to see them."));
        }
        return result.complete() ? runJSON(result) : std::nullopt;
    };

    // Devices per runtime key, counted before any filtering. Each runtime row later uses this to
    // say how many simulators depend on it. The match is on the runtime's "runtimeIdentifier".
    QHash<QString, int> counts;
    // Folders of unavailable devices. They become one combined row, not one row each.
    QStringList unavailable;
    QList<Candidate> items;
    // An identifier the tool lists twice is one simulator or runtime: one row,
    // the first, as two rows with one id would be ticked together.
    QSet<QString> ids;

    const auto devicesJSON =
        listing({QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("-j")});
    const QVariant devicesValue = devicesJSON ? devicesJSON->value(QStringLiteral("devices")) : QVariant();
    // The expected shape is "devices" mapping each runtime identifier to a list of device objects.
    // Any entry of another shape is skipped, and so is the whole section if the listing failed.
    if (devicesValue.typeId() == QMetaType::QVariantMap) {
        const QVariantMap byRuntime = devicesValue.toMap();
        for (auto it = byRuntime.cbegin(); it != byRuntime.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantList)
                continue;
            const QString runtime = it.key();
            for (const QVariant& deviceValue : it.value().toList()) {
                if (deviceValue.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap device = deviceValue.toMap();
                const std::optional<QString> udid = textOf(device, QStringLiteral("udid"));
                if (!udid)
                    continue;
                // Every listed device counts for its runtime; only a proper
                // identifier may go on to name a folder or a command argument.
                counts[runtime] += 1;
                // The "sim:" prefix keeps device ids apart from the "runtime:" ids in the same
                // `ids` set.
                const QString id = QStringLiteral("sim:") + *udid;
                if (!isUUID(*udid) || ids.contains(id))
                    continue;
                const QString folder = FS::appending(devicesDir, *udid);
                // A device whose folder is not under the devices folder gets no row and is not
                // marked as seen.
                if (!FS::isDirectory(folder))
                    continue;
                // Marked as seen before the availability and state checks, so a later duplicate of
                // an unavailable or booted device cannot produce a row either.
                ids.insert(id);
                if (boolOf(device, QStringLiteral("isAvailable")) == false) {
                    unavailable.append(folder);
                    continue;
                }
                // A booted simulator gets no row of its own.
                if (textOf(device, QStringLiteral("state")) == QStringLiteral("Booted"))
                    continue;

                const QString deviceName = textOf(device, QStringLiteral("name")).value_or(*udid);
                const qint64 size = FS::size(folder);
                // A missing or unparseable "lastBootedAt" gives the "Never booted" text and
                // regenerable safety. A device that has been booted before is marked for review
                // instead.
                const std::optional<QDateTime> lastBoot = parseJSONDate(device.value(QStringLiteral("lastBootedAt")));
                QString boot;
                if (!lastBoot) {
                    boot = L10n::text(QStringLiteral("Mai avviato."), QStringLiteral("Never booted."));
                } else {
                    const QString when = Names::relativeDate(*lastBoot);
                    boot = L10n::text(QStringLiteral("Ultimo avvio ") + when + '.', QStringLiteral("Last booted ") + when + '.');
                }
                const QString name = L10n::text(QStringLiteral("Simulatore › "), QStringLiteral("Simulator › ")) + deviceName
                                     + QStringLiteral(" (") + runtimeDisplayName(runtime) + ')';
                const QString detail = L10n::text(
                    QStringLiteral("App e dati installati nel simulatore. ") + boot
                        + QStringLiteral(" Xcode può ricrearlo vuoto (Window › Devices and Simulators)."),
                    QStringLiteral("Apps and data installed in the simulator. ") + boot
                        + QStringLiteral(" Xcode can recreate it empty (Window › Devices and Simulators)."));

                Candidate candidate({folder}, name, detail, Category::developerTools,
                                    lastBoot ? Safety::review : Safety::regenerable);
                candidate.knownSize = size;
                candidate.id = id;
                // Removal goes through the tool's delete command with the already checked UUID.
                candidate.removal = RemovalKind::Command{xcrun, {QStringLiteral("simctl"), QStringLiteral("delete"), *udid}};
                candidate.date = lastBoot;
                items.append(candidate);
            }
        }
    }

    // At most one row covers every unavailable device. Its removal is the tool's "delete
    // unavailable" command, and its paths are the folders gathered above.
    if (!unavailable.isEmpty()) {
        const QString countText = L10n::count(unavailable.size(), QStringLiteral("simulatore"), QStringLiteral("simulatori"),
                                              QStringLiteral("simulator"), QStringLiteral("simulators"));
        Candidate candidate(
            unavailable, L10n::text(QStringLiteral("Simulatori non più disponibili"), QStringLiteral("Unavailable simulators")),
            L10n::text(countText + QStringLiteral(" di versioni che non hai più installate: non si possono avviare."),
                       countText + QStringLiteral(" for versions you no longer have installed: they can't start.")),
            Category::developerTools, Safety::regenerable);
        candidate.id = QStringLiteral("sim:unavailable");
        candidate.removal =
            RemovalKind::Command{xcrun, {QStringLiteral("simctl"), QStringLiteral("delete"), QStringLiteral("unavailable")}};
        items.append(candidate);
    }

    // The runtime listing is an object whose values are runtime objects; only the values are read,
    // not the keys.
    const auto runtimesJSON =
        listing({QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("list"), QStringLiteral("-j")});
    if (runtimesJSON) {
        for (const QVariant& value : *runtimesJSON) {
            if (value.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap runtime = value.toMap();
            const std::optional<QString> identifier = textOf(runtime, QStringLiteral("identifier"));
            // Empty when there is no identifier; the next check skips that case anyway.
            const QString id = identifier ? QStringLiteral("runtime:") + *identifier : QString();
            if (!identifier || !isUUID(*identifier) || ids.contains(id))
                continue;
            // Only an explicit false excludes a runtime; a missing "deletable" key keeps it.
            if (boolOf(runtime, QStringLiteral("deletable")) == false)
                continue;
            // A size beyond any disk is not believed: passed over like one that cannot be read.
            const std::optional<qint64> bytes = numberOf(runtime, QStringLiteral("sizeBytes"));
            // The size comes from the tool, since the row names no folder. Zero, negative, missing
            // or unbelievable sizes drop the runtime before it is marked as seen.
            if (!bytes || *bytes < 1 || !ByteSum::isBelievable(*bytes))
                continue;
            ids.insert(id);
            const QString rid = textOf(runtime, QStringLiteral("runtimeIdentifier")).value_or(QString());
            const QString version = textOf(runtime, QStringLiteral("version")).value_or(QString());
            const QString build = textOf(runtime, QStringLiteral("build")).value_or(QString());

            // For example, rid "com.apple.CoreSimulator.SimRuntime.iOS-17-2" with build "21C62"
            // gives "Runtime iOS 17.2 (21C62)". With no rid the raw version text is used, which
            // may be empty.
            QString name = QStringLiteral("Runtime ") + (rid.isEmpty() ? version : runtimeDisplayName(rid));
            if (!build.isEmpty())
                name += QStringLiteral(" (") + build + ')';
            QString detail = L10n::text(
                QStringLiteral("Sistema usato dai simulatori. Si riscarica da Xcode › Settings › Components."),
                QStringLiteral("System used by simulators. Download it again from Xcode › Settings › Components."));
            const std::optional<QDateTime> lastUsed = parseJSONDate(runtime.value(QStringLiteral("lastUsedAt")));
            if (lastUsed) {
                const QString when = Names::relativeDate(*lastUsed);
                detail += L10n::text(QStringLiteral(" Ultimo uso ") + when + '.', QStringLiteral(" Last used ") + when + '.');
            }
            // If the devices listing failed, `counts` is empty and no sentence about dependent
            // simulators is added.
            const int n = counts.value(rid, 0);
            if (n > 0) {
                const QString countText = L10n::count(n, QStringLiteral("simulatore lo usa"), QStringLiteral("simulatori lo usano"),
                                                      QStringLiteral("simulator uses"), QStringLiteral("simulators use"));
                detail += L10n::text(QStringLiteral(" ") + countText + QStringLiteral(" e non si potranno più avviare."),
                                     QStringLiteral(" ") + countText + QStringLiteral(" it and won't start anymore."));
            }

            // Every runtime row is for review, whatever its last use; its path list is empty.
            Candidate candidate({}, name, detail, Category::developerTools, Safety::review);
            candidate.knownSize = *bytes;
            candidate.id = id;
            candidate.removal = RemovalKind::Command{
                xcrun, {QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("delete"), *identifier}};
            candidate.date = lastUsed;
            items.append(candidate);
        }
    }
    // The findings carry at most one warning.
    return {items, warnings};
}

}
