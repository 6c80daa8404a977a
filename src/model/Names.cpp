/*
 * Names.cpp gives the texts a listing shows for cache folders, files and dates, in the language
 * L10n has in force. A folder's application name comes from a fixed table, or else from the
 * `installedApp` callback the caller passes, which is asked only for names that look like bundle
 * identifiers. A file's kind comes from its extension through a table of extension groups. Dates
 * show as "today at" or "yesterday at" with a short time, or else as a medium date whose format is
 * fixed per language.
 */
#include "Names.h"

#include "FS.h"
#include "L10n.h"

#include <QLocale>

namespace Names {

const QHash<QString, QString>& folderNames()
{
    // Built once, on the first call; keys match the folder name exactly, case included, before any
    // other way of naming is tried.
    static const QHash<QString, QString> table{
        {"com.spotify.client", "Spotify"},
        {"Google", "Google Chrome"},
        {"CocoaPods", "CocoaPods"},
        {"Homebrew", "Homebrew"},
        {"ms-playwright", "Playwright"},
        {"Firefox", "Firefox"},
        {"pip", "pip (Python)"},
        {"node-gyp", "node-gyp"},
        {"Yarn", "Yarn"},
        {"ReactNative", "React Native"},
        {"copilot", "GitHub Copilot"},
        {"dotslash", "DotSlash"},
        {"typescript", "TypeScript"},
        {"JetBrains", "JetBrains IDE"},
        {"BraveSoftware", "Brave"},
        {"Microsoft Edge", "Microsoft Edge"},
        {"go-build", "Go (build cache)"},
        {"Cypress", "Cypress"},
        {"electron", "Electron"},
    };
    return table;
}

QString appName(const QString& folderName, const InstalledAppName& installedApp)
{
    const auto& table = folderNames();
    if (auto it = table.constFind(folderName); it != table.constEnd())
        return it.value();
    // A folder "a.b.ShipIt" is named as the application "a.b", with the downloaded-updates words
    // added after its name.
    const QString suffix = QStringLiteral(".ShipIt");
    const bool shipIt = folderName.endsWith(suffix);
    const QString base = shipIt ? folderName.chopped(suffix.size()) : folderName;
    // Only a name with a dot is asked of `installedApp`; any other name, or one it gives nothing
    // for, comes back unchanged.
    if (base.contains('.')) {
        if (auto installed = installedApp(base)) {
            QString name = *installed;
            if (name.endsWith(QLatin1String(".app")))
                name.chop(4);
            if (shipIt)
                name += L10n::text(QString::fromUtf8(" – aggiornamenti scaricati"),
                                   QString::fromUtf8(" – downloaded updates"));
            return name;
        }
    }
    return folderName;
}

QString kind(const QString& path, bool isFolder)
{
    static const QHash<QString, int> kinds = [] {
        QHash<QString, int> map;
        // Each row is padded to ten entries with null pointers, which the loop below skips; a
        // row's index is the group number the switch maps to a kind.
        const char* groups[][10] = {
            {"img", "iso", "dmg", "sparseimage", "sparsebundle", "vdi", "vmdk", "qcow2", "hdd", "hds"},
            {"zip", "tar", "gz", "tgz", "7z", "rar", "xz", "bz2", "xip"},
            {"pkg", "mpkg"},
            {"ipa", "apk", "aab"},
            {"mov", "mp4", "avi", "mkv", "m4v", "mts", "wmv"},
            {"pvm", "utm", "vmwarevm"},
            {"log"},
        };
        // The count must equal the number of rows of `groups`.
        for (int g = 0; g < 7; ++g)
            for (const char* e : groups[g])
                if (e)
                    map.insert(QString::fromLatin1(e), g);
        return map;
    }();
    // The extension is lowercased, so "ISO" and "iso" match; no extension or an unknown one gives
    // -1, which falls to the folder or file default.
    switch (kinds.value(FS::pathExtension(path).toLower(), -1)) {
    case 0: return L10n::text("Immagine disco", "Disk image");
    case 1: return L10n::text("Archivio compresso", "Archive");
    case 2: return L10n::text("Pacchetto di installazione", "Installer package");
    case 3: return L10n::text("Build di un'app", "App build");
    case 4: return QStringLiteral("Video");
    case 5: return L10n::text("Macchina virtuale", "Virtual machine");
    case 6: return QStringLiteral("Log");
    default: return isFolder ? L10n::text("Cartella", "Folder") : QStringLiteral("File");
    }
}

QString mediumDate(const QDateTime& date)
{
    // Formats fixed per language so that every machine renders the same text;
    // the language in force picks them on every call.
    const QString format = L10n::isItalian() ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy");
    return L10n::locale().toString(date.toLocalTime().date(), format);
}

QString relativeDate(const QDateTime& date)
{
    return relativeDate(date, QDateTime::currentDateTime());
}

// Only calendar days in local time are compared: with `now` at 00:01 on the 5th, a date at 23:59
// on the 4th reads "yesterday at" with its time. Older dates, and dates after today, show as "on"
// and the medium date.
QString relativeDate(const QDateTime& date, const QDateTime& now)
{
    const QDateTime local = date.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = L10n::locale().toString(local.time(), QLocale::ShortFormat);
    if (local.date() == today)
        return L10n::text("oggi alle ", "today at ") + time;
    if (local.date() == today.addDays(-1))
        return L10n::text("ieri alle ", "yesterday at ") + time;
    return L10n::text("il ", "on ") + mediumDate(date);
}

}
