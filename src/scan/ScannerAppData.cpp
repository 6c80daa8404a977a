/*
 * Finds rebuildable app data under the user's Library/Application Support, plus the Library/Logs
 * folder. Each location found becomes a Candidate whose Italian and English texts L10n::text
 * chooses between. scanAppData runs four passes in a fixed order: a single virtual-machine folder,
 * the internal cache subfolders of each app folder, the profile caches of the listed browsers, and
 * the device backups. A pass adds a candidate only when it finds something, so an empty list means
 * nothing was there.
 */
#include "scan/Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"

#include <utility>

namespace {

// Built once on first call. Some names are two-component relative paths, so a match can lie one
// level below the folder searched.
const QStringList& internalCacheNames()
{
    static const QStringList names{
        QStringLiteral("Cache"),
        QStringLiteral("Code Cache"),
        QStringLiteral("GPUCache"),
        QStringLiteral("CachedData"),
        QStringLiteral("CachedExtensionVSIXs"),
        QStringLiteral("Service Worker/CacheStorage"),
        QStringLiteral("DawnCache"),
        QStringLiteral("DawnGraphiteCache"),
        QStringLiteral("DawnWebGPUCache"),
        QStringLiteral("ShaderCache"),
        QStringLiteral("Crashpad/completed"),
    };
    return names;
}

// Browser folders under Application Support and their display names.
const std::pair<const char*, const char*> browsers[] = {
    {"Google/Chrome", "Google Chrome"},
    {"BraveSoftware/Brave-Browser", "Brave"},
    {"Microsoft Edge", "Microsoft Edge"},
    {"Arc/User Data", "Arc"},
};

// "Profile 1" matches, but "Profiles" and "System Profile" do not: the space is part of the prefix
// and the comparison is case-sensitive.
bool isProfile(const QString& name)
{
    return name == QLatin1String("Default") || name.startsWith(QLatin1String("Profile "));
}

}

QList<Candidate> Scanner::scanAppData()
{
    QList<Candidate> result;
    const QString support = FS::homeURL(QStringLiteral("Library/Application Support"));

    const QString vm = FS::appending(support, QStringLiteral("Claude/vm_bundles"));
    if (FS::exists(vm)) {
        result << Candidate({vm}, L10n::text(QStringLiteral("Claude – macchina virtuale"), QStringLiteral("Claude – virtual machine")),
                            L10n::text(QStringLiteral("Ambiente usato da Cowork nell'app Claude. Viene riscaricato quando serve."),
                                       QStringLiteral("Environment used by Cowork in the Claude app. Downloaded again when needed.")),
                            Category::appData, Safety::regenerable);
    }

    // Every cache subfolder found in one app folder goes into a single candidate, so they are
    // measured, offered and removed together. Plain files at this level are passed over.
    for (const QString& entry : FS::ownContents(support, false)) {
        if (!FS::isDirectory(entry))
            continue;
        const QStringList found = FS::existingSubdirectories(entry, internalCacheNames());
        if (found.isEmpty())
            continue;
        QStringList shown;
        for (const QString& path : found)
            shown << FS::lastComponent(path);
        // Yields text such as "Cache, GPUCache", which is shown inside the detail text.
        const QString list = shown.join(QStringLiteral(", "));
        const QString folder = FS::lastComponent(entry);
        result << Candidate(found,
                            folder + L10n::text(QStringLiteral(" – cache interne"), QStringLiteral(" – internal caches")),
                            L10n::text(QStringLiteral("Cache dell'app (") + list + QStringLiteral("). Si ricreano: chiudi l'app prima."),
                                       QStringLiteral("App caches (") + list + QStringLiteral("). Rebuilt automatically: quit the app first.")),
                            Category::appData, Safety::regenerable);
    }

    // The caches of all profiles of one browser are gathered into one candidate. When no profile
    // has any, found stays empty and that browser adds nothing.
    for (const auto& [relative, display] : browsers) {
        QStringList found;
        for (const QString& profile : FS::ownContents(FS::appending(support, QString::fromUtf8(relative)), false)) {
            if (isProfile(FS::lastComponent(profile)))
                found << FS::existingSubdirectories(profile, internalCacheNames());
        }
        if (found.isEmpty())
            continue;
        result << Candidate(found,
                            QString::fromUtf8(display)
                                + L10n::text(QStringLiteral(" – cache dei profili"), QStringLiteral(" – profile caches")),
                            L10n::text(QStringLiteral("Cache dei siti visitati. Si ricreano; chiudi il browser prima."),
                                       QStringLiteral("Caches of visited sites. Rebuilt automatically; quit the browser first.")),
                            Category::appData, Safety::regenerable);
    }

    const QString backups = FS::appending(support, QStringLiteral("MobileSync/Backup"));
    if (FS::exists(backups)) {
        // Marked Safety::review rather than regenerable: unlike the caches above, its text says
        // these are not rebuilt and that another backup is needed.
        result << Candidate({backups}, L10n::text(QStringLiteral("Backup di iPhone e iPad"), QStringLiteral("iPhone and iPad backups")),
                            L10n::text(QStringLiteral("Backup locali dei dispositivi. Eliminali solo se hai un altro backup (per esempio iCloud)."),
                                       QStringLiteral("Local device backups. Delete them only if you have another backup (for example iCloud).")),
                            Category::appData, Safety::review);
    }
    return result;
}

QList<Candidate> Scanner::scanLogs()
{
    const QString logs = FS::homeURL(QStringLiteral("Library/Logs"));
    if (!FS::exists(logs))
        return {};
    Candidate c({logs}, L10n::text(QStringLiteral("Log delle app"), QStringLiteral("App logs")),
                L10n::text(QStringLiteral("Log e report di crash delle app. Si ricreano."),
                           QStringLiteral("App logs and crash reports. Recreated automatically.")),
                Category::logs, Safety::regenerable);
    // The only candidate in this file marked contentsOnly; makeItem copies the flag onto the item.
    c.contentsOnly = true;
    return {c};
}
