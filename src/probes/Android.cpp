/*
 * Lists Android SDK folders that could be removed: older platform and build-tools versions, every
 * sources and NDK folder, and each emulator system image. emulatorUsage reads each emulator's
 * config.ini and maps the image path it names to the emulators that use it. scan rebuilds the same
 * path from the system-images folder layout and looks it up. An image in use is marked for review
 * and names its users; an unused one is regenerable. Versions are ordered with versionPrecedes, so
 * the newest version of a kept kind can be left out.
 */
#include "Android.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/ProbeFolder.h"
#include "model/SmallFile.h"
#include "model/TextCompare.h"

#include <QHash>

#include <algorithm>

namespace {

// One kind of versioned SDK folder: keepNewest spares the highest version, and each text comes in
// Italian and English for L10n::text.
struct VersionRow {
    QString folder;
    bool keepNewest;
    Safety safety;
    QString prefixIt, prefixEn, detailIt, detailEn;
};

// The image key an emulator's configuration names, as a path inside the SDK.
QString imageKey(const QString& line)
{
    // Takes what follows the first '=', or the whole line when there is none, or the part before
    // '=' when the line ends in it; for example
    // "image.sysdir.1=system-images/android-34/google_apis/arm64-v8a/" with a trailing carriage
    // return becomes "system-images/android-34/google_apis/arm64-v8a".
    const qsizetype eq = line.indexOf('=');
    QString value = eq < 0 ? line : line.mid(eq + 1);
    if (value.isEmpty() && eq >= 0)
        value = line.left(eq); // "key=" alone: the only non-empty piece
    // Files written on other systems end their lines with a carriage return.
    value = value.trimmed();
    qsizetype start = 0;
    qsizetype end = value.size();
    // Slashes at both ends are dropped so the key matches the slash-free one that scan builds.
    while (start < end && value[start] == QLatin1Char('/'))
        ++start;
    while (end > start && value[end - 1] == QLatin1Char('/'))
        --end;
    return value.mid(start, end - start);
}

QHash<QString, QStringList> emulatorUsage(const QString& avdFolder)
{
    QHash<QString, QStringList> usage;
    for (const QString& entry : FS::contents(avdFolder, false)) {
        // Only entries with the avd extension are emulator folders; anything else beside them is
        // skipped.
        if (FS::pathExtension(entry) != QLatin1String("avd"))
            continue;
        // An emulator's folder may be a link: its configuration is read where
        // it leads, since that only marks images as in use.
        const QString text = QString::fromUtf8(
            SmallFile::read(FS::appending(entry, QStringLiteral("config.ini")), SmallFile::configBound).value_or(QByteArray()));
        QString emulator = FS::lastComponent(entry);
        // The extension check above guarantees that the four characters ".avd" are there to drop.
        emulator.chop(4); // ".avd"
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("image.sysdir.1")))
                usage[imageKey(line)].append(emulator);
        }
    }
    return usage;
}

}

namespace Android {

QString defaultSDK()
{
    return FS::homeURL(QStringLiteral("Library/Android/sdk"));
}

QString defaultAVDFolder()
{
    return FS::homeURL(QStringLiteral(".android/avd"));
}

bool versionPrecedes(const QString& a, const QString& b)
{
    // A strict order, as stable_sort requires: equal names never precede each other.
    return TextCompare::compareNumeric(a, b) < 0;
}

QList<Candidate> scan(const QString& sdk, const QString& avdFolder)
{
    const VersionRow rows[] = {
        {QStringLiteral("platforms"), true, Safety::review, QStringLiteral("Android SDK – piattaforma "),
         QStringLiteral("Android SDK – platform "),
         QStringLiteral("Piattaforma Android non recente. Gradle la riscarica se un progetto la richiede."),
         QStringLiteral("Older Android platform. Gradle downloads it again if a project needs it.")},
        {QStringLiteral("build-tools"), true, Safety::regenerable, QStringLiteral("Android SDK – build-tools "),
         QStringLiteral("Android SDK – build-tools "),
         QStringLiteral("Versione non recente dei build-tools. Gradle la riscarica se serve."),
         QStringLiteral("Older build-tools version. Gradle downloads it again if needed.")},
        {QStringLiteral("sources"), false, Safety::regenerable, QStringLiteral("Android SDK – sorgenti "),
         QStringLiteral("Android SDK – sources "),
         QStringLiteral("Codice sorgente di Android, usato solo per leggere il codice nell'IDE."),
         QStringLiteral("Android source code, only used to browse code in the IDE.")},
    };

    // The SDK may be a link; nothing below it leads elsewhere.
    const ProbeFolder sdkFolder(sdk);
    QList<Candidate> candidates;
    for (const VersionRow& row : rows) {
        QStringList versions = sdkFolder.subfolders(FS::appending(sdk, row.folder));
        // Sorted by the last path component so the newest version ends last; names that rank equal
        // keep their listing order.
        std::stable_sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
            return versionPrecedes(FS::lastComponent(a), FS::lastComponent(b));
        });
        // For example, build-tools 33.0.1 and 34.0.0 give one candidate, 33.0.1; sources keeps
        // nothing back, so each of its folders is offered.
        if (row.keepNewest && !versions.isEmpty())
            versions.removeLast();
        for (const QString& folder : versions)
            candidates.append(Candidate({folder}, L10n::text(row.prefixIt, row.prefixEn) + FS::lastComponent(folder),
                                        L10n::text(row.detailIt, row.detailEn), Category::developerTools, row.safety));
    }

    // Every NDK is offered, none is kept back, and all are for review.
    for (const QString& ndk : sdkFolder.subfolders(FS::appending(sdk, QStringLiteral("ndk"))))
        candidates.append(Candidate({ndk}, QStringLiteral("Android NDK ") + FS::lastComponent(ndk),
                                    L10n::text(QStringLiteral("Versione dell'NDK. Gradle la riscarica se un progetto la richiede."),
                                               QStringLiteral("NDK version. Gradle downloads it again if a project needs it.")),
                                    Category::developerTools, Safety::review));

    // Read once, before the walk over every image.
    const QHash<QString, QStringList> usage = emulatorUsage(avdFolder);
    for (const QString& api : sdkFolder.subfolders(FS::appending(sdk, QStringLiteral("system-images")))) {
        for (const QString& tag : sdkFolder.subfolders(api)) {
            // Only the third level, system-images/<api>/<tag>/<abi>, becomes a candidate.
            for (const QString& abi : sdkFolder.subfolders(tag)) {
                const QString apiName = FS::lastComponent(api);
                const QString tagName = FS::lastComponent(tag);
                const QString abiName = FS::lastComponent(abi);
                // Built in the shape imageKey returns, for example
                // system-images/android-34/google_apis/arm64-v8a.
                const QString key = QStringLiteral("system-images/") + apiName + '/' + tagName + '/' + abiName;
                const QStringList users = usage.value(key);
                QString detail;
                Safety safety;
                if (!users.isEmpty()) {
                    const QString names = users.join(QStringLiteral(", "));
                    detail = L10n::text(QStringLiteral("Sistema usato dagli emulatori: ") + names
                                            + QStringLiteral(". Eliminandolo non partono più."),
                                        QStringLiteral("System image used by: ") + names
                                            + QStringLiteral(". They won't start without it."));
                    safety = Safety::review;
                } else {
                    detail = L10n::text(QStringLiteral("Sistema per gli emulatori, non usato da nessun emulatore. "
                                                       "Riscaricabile da Android Studio."),
                                        QStringLiteral("Emulator system image not used by any emulator. Downloadable "
                                                       "again from Android Studio."));
                    safety = Safety::regenerable;
                }
                candidates.append(Candidate({abi}, QStringLiteral("Android – ") + apiName + ' ' + tagName + ' ' + abiName,
                                            detail, Category::developerTools, safety));
            }
        }
    }
    return candidates;
}

}
