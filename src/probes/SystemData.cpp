/*
 * Finds macOS data the system can recreate: local Time Machine snapshots as one item removed by a
 * tmutil command, and macOS installers and downloaded iOS updates as file items. snapshots runs
 * the tool, reads names with snapshotNames and dates with snapshotDate, and returns either the
 * item or a warning when the run did not complete. installersAndUpdates lists the given
 * application folders and three update folders in the given Library.
 */
#include "SystemData.h"

#include "model/Blanks.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "platform/Plist.h"
#include "probes/ToolWarnings.h"
#include "tools/Shell.h"

#include <QLocale>

#include <algorithm>

namespace {

// A listing cut short by this limit yields the incomplete-answer warning rather than an item.
constexpr std::chrono::seconds snapshotListingTimeLimit{20};

// Returns a null QString when the key is absent or not a string, so the caller can tell "missing"
// apart with isNull.
QString textValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}

namespace SystemData {

QString defaultTmutil()
{
    static const QString tmutil = QStringLiteral("/usr/bin/tmutil");
    return tmutil;
}

QStringList defaultAppFolders()
{
    return {QStringLiteral("/Applications"), FS::homeURL(QStringLiteral("Applications"))};
}

QString defaultLibrary()
{
    return FS::homeURL(QStringLiteral("Library"));
}

ProbeFindings snapshots(const QString& tmutil)
{
    // A missing or non-executable tool gives neither an item nor a warning.
    if (!FS::isExecutableFile(tmutil))
        return {};
    const Shell::Result result =
        Shell::run(tmutil, {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")}, snapshotListingTimeLimit);
    // An incomplete run gives only a warning; a complete run that failed or listed no snapshots
    // gives nothing at all.
    if (!result.complete()) {
        return {{},
                {ToolWarnings::incompleteAnswer(
                    result, QStringLiteral("Time Machine"), QStringLiteral("Time Machine"),
                    QStringLiteral(": le istantanee locali possono mancare dai risultati. Analizza di nuovo per vederle."),
                    QStringLiteral(": local snapshots may be missing from the results. Scan again to see them."))}};
    }
    const QStringList names = snapshotNames(result.out);
    if (!result.ok() || names.isEmpty())
        return {};

    QList<QDateTime> dates;
    for (const QString& name : names)
        if (auto date = snapshotDate(name))
            dates.append(*date);
    // Sorted so first and last are the oldest and newest. Names whose date did not parse still
    // count in the total shown in the name but are left out of the range.
    std::sort(dates.begin(), dates.end());

    QString range;
    if (!dates.isEmpty()) {
        const QString oldest = Names::mediumDate(dates.first());
        const QString newest = Names::mediumDate(dates.last());
        range = L10n::text(QStringLiteral(" Dal ") + oldest + QStringLiteral(" al ") + newest + '.',
                           QStringLiteral(" From ") + oldest + QStringLiteral(" to ") + newest + '.');
    }

    const QString name = L10n::text(QStringLiteral("Istantanee locali di Time Machine"),
                                    QStringLiteral("Local Time Machine snapshots"))
                         + QStringLiteral(" (") + QString::number(names.size()) + ')';
    const QString detail =
        L10n::text(QStringLiteral("Copie del disco che Time Machine tiene finché non arriva il backup. macOS non dice "
                                  "quanto occupano e le elimina da solo quando serve spazio, ma non sempre in tempo. "
                                  "Il backup su disco esterno resta."),
                   QStringLiteral("Disk copies Time Machine keeps until the next backup. macOS doesn't report their "
                                  "size and removes them when space is needed, but not always in time. Your external "
                                  "backup is not affected."))
        + range;

    // The item has no paths: its size is unknown, and it goes by running tmutil
    // deletelocalsnapshots on "/", dated by the newest snapshot.
    Candidate candidate({}, name, detail, Category::system, Safety::regenerable);
    candidate.id = QStringLiteral("tmutil:snapshots");
    candidate.removal = RemovalKind::Command{tmutil, {QStringLiteral("deletelocalsnapshots"), QStringLiteral("/")}};
    if (!dates.isEmpty())
        candidate.date = dates.last();
    candidate.unknownSize = true;
    return {{candidate}, {}};
}

QStringList snapshotNames(const QString& output)
{
    QStringList names;
    // Only trimmed lines with the Time Machine prefix are kept, so headers or other output lines
    // are dropped.
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        const QString trimmed = Blanks::trimmed(line);
        if (trimmed.startsWith(QLatin1String("com.apple.TimeMachine.")))
            names.append(trimmed);
    }
    return names;
}

std::optional<QDateTime> snapshotDate(const QString& name)
{
    // Looks for a dot-separated part of 17 characters with three hyphens, the length of
    // yyyy-MM-dd-HHmmss (4+1+2+1+2+1+6). The first such part decides: if it does not parse, no
    // later part is tried.
    for (const QString& part : name.split('.')) {
        if (part.size() != 17 || part.count('-') != 3)
            continue;
        // The name carries the local wall-clock time of the snapshot.
        static const QLocale posix(QLocale::C);
        const QDateTime local = posix.toDateTime(part, QStringLiteral("yyyy-MM-dd-HHmmss"));
        if (!local.isValid())
            return std::nullopt;
        return local.toUTC();
    }
    return std::nullopt;
}

QList<Candidate> installersAndUpdates(const QStringList& appFolders, const QString& library)
{
    QList<Candidate> candidates;
    for (const QString& folder : appFolders) {
        for (const QString& entry : FS::ownContents(folder, false)) {
            if (!isMacOSInstaller(entry))
                continue;
            const QVariantMap info = Plist::readDictionary(FS::appending(entry, QStringLiteral("Contents/Info.plist")));
            // DTPlatformVersion comes first, then CFBundleShortVersionString; with neither, the
            // version is empty in the detail text.
            QString version = textValue(info, QStringLiteral("DTPlatformVersion"));
            if (version.isNull())
                version = textValue(info, QStringLiteral("CFBundleShortVersionString"));
            QString name = FS::lastComponent(entry);
            name.chop(4); // ".app"
            const QString detail = L10n::text(
                QStringLiteral("Installer di macOS ") + version
                    + QStringLiteral(". Si riscarica dall'App Store o da Impostazioni › Generali › Aggiornamento Software."),
                QStringLiteral("macOS ") + version
                    + QStringLiteral(" installer. Download it again from the App Store or Settings › General › Software Update."));
            Candidate candidate({entry}, name, detail, Category::system, Safety::regenerable);
            candidate.date = FS::modificationDate(entry);
            candidates.append(candidate);
        }
    }

    // Only files whose extension is "ipsw" in any case, such as ".IPSW", are listed from these
    // three folders.
    static const QStringList updateFolders = {QStringLiteral("iTunes/iPhone Software Updates"),
                                              QStringLiteral("iTunes/iPad Software Updates"),
                                              QStringLiteral("iTunes/iPod Software Updates")};
    for (const QString& relative : updateFolders) {
        for (const QString& entry : FS::ownContents(FS::appending(library, relative), false)) {
            if (FS::pathExtension(entry).toLower() != QLatin1String("ipsw"))
                continue;
            candidates.append(Candidate(
                {entry}, FS::lastComponent(entry),
                L10n::text(QStringLiteral("Aggiornamento di iOS scaricato dal Finder. Si riscarica al prossimo "
                                          "aggiornamento o ripristino."),
                           QStringLiteral("iOS update downloaded by Finder. Downloaded again at the next update or restore.")),
                Category::system, Safety::regenerable));
        }
    }
    return candidates;
}

}
