/*
 * Finds temporary files in the user's temp folder and in /tmp, and groups of rebuildable caches in
 * the user's cache folder, as removal candidates. scanTemporary fixes the age cutoff and its
 * wording once and hands them to scanTempDirectory for each temp folder, then lists the cache
 * folder once for its three cache groups. scanTempDirectory measures every entry of a folder in
 * one DiskUsage walk, with a callback that filters entries by type and owner. Large entries become
 * candidates of their own. Small entries that are old are pooled into one candidate.
 */
#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/NativePath.h"
#include "walk/DiskUsage.h"

#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry of at least 50,000,000 bytes gets a candidate of its own, even if recent. A smaller
// entry is offered only inside the gathered group, and only when it is old.
constexpr qint64 entryFloor = 50000000;
// Becomes the minSize of the candidate that gathers the small old entries.
constexpr qint64 gatheredFloor = 1000000;
// Progress is reported at root indices 0, 200, 400, and so on; a listing of 450 entries reports
// three times.
constexpr int tempEntriesPerReport = 200;

// Maps an entry's last path component to the name and detail that replace the generic "title ›
// name" wording. Only entries that reach entryFloor are looked up here.
QHash<QString, Scanner::KnownTemp> knownTempNames()
{
    auto known = [](const char* nameIt, const char* nameEn, const char* detailIt, const char* detailEn) {
        return Scanner::KnownTemp{L10n::text(QString::fromUtf8(nameIt), QString::fromUtf8(nameEn)),
                                  L10n::text(QString::fromUtf8(detailIt), QString::fromUtf8(detailEn))};
    };
    QHash<QString, Scanner::KnownTemp> table;
    table.insert(QStringLiteral("eas-build-local-nodejs"),
                 known("EAS – build locali", "EAS – local builds",
                       "Cartelle di lavoro di eas build --local. Ogni build ne crea di nuove.",
                       "Working folders of eas build --local. Every build creates new ones."));
    table.insert(QStringLiteral("eas-cli-nodejs"),
                 known("EAS CLI – file temporanei", "EAS CLI – temporary files", "File di lavoro della CLI di EAS.",
                       "Working files of the EAS CLI."));
    table.insert(QStringLiteral("metro-cache"),
                 known("Metro – cache del bundler", "Metro – bundler cache",
                       "Cache di React Native/Expo. Si ricrea al prossimo avvio di Metro.",
                       "React Native/Expo cache. Rebuilt the next time Metro starts."));
    table.insert(QStringLiteral("TemporaryItems"),
                 known("File temporanei di sistema", "System temporary items",
                       "Copie temporanee create dalle app durante il salvataggio.",
                       "Temporary copies created by apps while saving."));
    // The key ends in the current user's numeric id, so uid 501 matches only the folder whose name
    // ends in "-501".
    table.insert(QStringLiteral("claude-") + QString::number(::getuid()),
                 known("Claude Code – file temporanei", "Claude Code – temporary files",
                       "Cartelle di lavoro delle sessioni di Claude Code.", "Working folders of Claude Code sessions."));
    return table;
}

// Matches exact names, plus any name beginning "org.llvm.clang.". Matches are grouped as module
// caches and kept out of the app cache group.
bool isModuleCacheName(const QString& name)
{
    return name == QLatin1String("clang") || name == QLatin1String("org.llvm.clang")
        || name == QLatin1String("org.swift.swiftpm") || name.startsWith(QLatin1String("org.llvm.clang."));
}

}

QList<Candidate> Scanner::scanTemporary(int minAgeDays)
{
    // An entry is old when its newest time falls before now minus minAgeDays days. For 7 days that
    // is 604,800 seconds back; 0 puts the cutoff at now.
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(minAgeDays) * 86400);
    const QString days = QString::number(minAgeDays);
    // The singular wording is used only for exactly 1 day.
    const QString agePhrase = minAgeDays == 1
        ? L10n::text(QStringLiteral("da almeno 1 giorno"), QStringLiteral("for at least 1 day"))
        : L10n::text(QStringLiteral("da almeno ") + days + QStringLiteral(" giorni"),
                     QStringLiteral("for at least ") + days + QStringLiteral(" days"));
    const QHash<QString, KnownTemp> knownNames = knownTempNames();

    QList<Candidate> result;
    // The user temp folder may not exist. Its entries are not owner-checked; /tmp is shared, so
    // there only the user's own entries count.
    if (const auto userTemp = FS::userTempDirectory())
        scanTempDirectory(*userTemp, L10n::text(QStringLiteral("Cartella temporanea"), QStringLiteral("Temporary folder")),
                          false, cutoff, knownNames, agePhrase, result);
    scanTempDirectory(FS::privateTmp(), QStringLiteral("/tmp"), true, cutoff, knownNames, agePhrase, result);

    // Without a user cache folder the three cache groups are skipped and only the temp findings
    // are returned.
    const auto cache = FS::userCacheDirectory();
    if (!cache)
        return result;

    // One listing serves both groups.
    const QStringList cacheEntries = FS::ownContents(*cache, false);
    QStringList moduleCaches;
    for (const QString& entry : cacheEntries) {
        if (isModuleCacheName(FS::lastComponent(entry)))
            moduleCaches.append(entry);
    }
    if (!moduleCaches.isEmpty()) {
        result.append(Candidate(
            moduleCaches,
            L10n::text(QString::fromUtf8("Clang e Swift – cache dei moduli"),
                       QString::fromUtf8("Clang and Swift – module caches")),
            L10n::text(QStringLiteral("Moduli precompilati di Xcode e Swift. Si ricreano alla prossima compilazione "
                                      "(chiudi Xcode prima)."),
                       QStringLiteral("Precompiled Xcode and Swift modules. Rebuilt on the next build (quit Xcode first).")),
            Category::temp, Safety::temporary));
    }

    // Offered only when it exists as a folder. It also starts with "com.apple.", so the app group
    // below never takes it again.
    const QString developerTools = FS::appending(*cache, QStringLiteral("com.apple.DeveloperTools"));
    if (FS::isDirectory(developerTools)) {
        result.append(Candidate(
            {developerTools},
            L10n::text(QString::fromUtf8("Xcode – cache temporanee"), QString::fromUtf8("Xcode – temporary caches")),
            L10n::text(QStringLiteral("Cache degli strumenti di Xcode. Si ricreano (chiudi Xcode prima)."),
                       QStringLiteral("Xcode tool caches. Rebuilt automatically (quit Xcode first).")),
            Category::temp, Safety::temporary));
    }

    QStringList apps;
    for (const QString& entry : cacheEntries) {
        // An app cache is any folder entry not named "com.apple.*" and not already taken as a
        // module cache; plain files are left out.
        if (!FS::lastComponent(entry).startsWith(QLatin1String("com.apple.")) && !moduleCaches.contains(entry)
            && FS::isDirectory(entry))
            apps.append(entry);
    }
    if (!apps.isEmpty()) {
        QStringList shown;
        // At most the first three names are shown, always followed by "…". For example, 5 apps
        // give three names and the count 5.
        for (qsizetype i = 0; i < std::min<qsizetype>(apps.size(), 3); ++i)
            shown.append(appName(FS::lastComponent(apps[i])));
        const QString n = QString::number(apps.size());
        const QString list = shown.join(QStringLiteral(", "));
        result.append(Candidate(
            apps, L10n::text(QStringLiteral("Cache temporanee delle app"), QStringLiteral("Temporary app caches")),
            L10n::text(QStringLiteral("Cache di ") + n + QStringLiteral(" app (") + list
                           + QString::fromUtf8("…). Si ricreano; chiudi le app prima."),
                       QStringLiteral("Caches of ") + n + QStringLiteral(" apps (") + list
                           + QString::fromUtf8("…). Rebuilt automatically; quit the apps first.")),
            Category::temp, Safety::temporary));
    }
    return result;
}

void Scanner::scanTempDirectory(const QString& folder, const QString& title, bool ownEntriesOnly,
                                const QDateTime& cutoff, const QHash<QString, KnownTemp>& knownNames,
                                const QString& agePhrase, QList<Candidate>& result)
{
    // What is mounted in the folder belongs to another file system.
    const QStringList entries = FS::ownContents(folder, true);
    const QString total = QString::number(entries.size());
    // Compared with each /tmp entry's owner in the walk's callback.
    const uid_t uid = ::getuid();

    // Every entry is measured on its own, and all of them in one walk: each
    // entry is a root of it, counted as FS::measure of that entry alone would.
    // The walk reaches the roots in listing order, one at a time, and the
    // progress is reported as it starts measuring them.
    std::vector<std::string> roots;
    roots.reserve(std::size_t(entries.size()));
    // An entry that has no bytes (it cannot come from a listing) stays as an empty root: it counts nothing.
    for (const QString& entry : entries)
        roots.push_back(NativePath::encode(entry).value_or(QByteArray()).toStdString());
    struct Judged {
        bool measured = false; // passed the type and owner tests
        bool isFolder = false;
    };
    // Indexed like roots and entries, one per entry in listing order. An entry the callback
    // refuses keeps measured false and is skipped below.
    std::vector<Judged> judged(roots.size());
    const std::vector<DiskUsage::Total> totals =
        DiskUsage::count(roots, DiskUsage::Totals::perRoot, [&](const TreeWalk::Root& root) {
            const std::size_t i = root.index;
            if (i % tempEntriesPerReport == 0) {
                const QString index = QString::number(i);
                progress(L10n::text(QStringLiteral("Controllo i file temporanei in ") + title + QStringLiteral(" (")
                                        + index + QStringLiteral(" di ") + total + QString::fromUtf8(")…"),
                                    QStringLiteral("Checking temporary files in ") + title + QStringLiteral(" (")
                                        + index + QStringLiteral(" of ") + total + QString::fromUtf8(")…")));
            }
            // The entry's own status: a link is judged, owned and measured as itself.
            if (!root.status)
                return false;
            const mode_t mode = root.status->st_mode;
            // Sockets, FIFOs and device files are never offered.
            if (!S_ISDIR(mode) && !S_ISREG(mode) && !S_ISLNK(mode))
                return false;
            // In the shared folder only the user's own entries are offered.
            if (ownEntriesOnly && root.status->st_uid != uid)
                return false;
            // Stored by the root's index so that the loop below can pair it with entries[i] and
            // totals[i].
            judged[i] = {true, S_ISDIR(mode)};
            return true;
        });

    QStringList gathered;
    qint64 gatheredBytes = 0;
    QDateTime gatheredNewest;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!judged[std::size_t(i)].measured)
            continue;
        const QString& entry = entries[i];
        const qint64 bytes = totals[std::size_t(i)].bytes;
        // The walk's newest time for the entry, in seconds since the epoch, read as UTC to compare
        // with the UTC cutoff.
        const QDateTime newest = QDateTime::fromSecsSinceEpoch(totals[std::size_t(i)].newest, Qt::UTC);
        const bool old = newest < cutoff;
        // A small entry that is recent is dropped without a warning. A small old entry adds its
        // bytes to the group, and the group's date becomes the newest among them.
        if (bytes < entryFloor) {
            if (old) {
                gathered.append(entry);
                gatheredBytes += bytes;
                if (!gatheredNewest.isValid() || newest >= gatheredNewest)
                    gatheredNewest = newest;
            }
            continue;
        }

        const QString name = FS::lastComponent(entry);
        const auto known = knownNames.constFind(name);
        QString displayName;
        QString detail;
        // A known name gives fixed wording. Any other entry is shown as the folder title and its
        // name, with its kind marked temporary.
        if (known != knownNames.constEnd()) {
            displayName = known->name;
            detail = known->detail;
        } else {
            displayName = title + QString::fromUtf8(" › ") + name;
            detail = Names::kind(entry, judged[std::size_t(i)].isFolder)
                + L10n::text(QStringLiteral(" temporaneo."), QStringLiteral(" (temporary)."));
        }
        // Old entries show an absolute date and count as temporary. Recent ones show a relative
        // date, a caution, and need review.
        if (old) {
            const QString date = Names::mediumDate(newest);
            detail += L10n::text(QStringLiteral(" Non modificato dal ") + date + '.',
                                 QStringLiteral(" Not modified since ") + date + '.');
        } else {
            const QString date = Names::relativeDate(newest);
            detail += L10n::text(QStringLiteral(" Modificato ") + date
                                     + QString::fromUtf8(": eliminalo solo se non è in uso."),
                                 QStringLiteral(" Modified ") + date + QStringLiteral(": delete it only if it's not in use."));
        }
        Candidate candidate({entry}, displayName, detail, Category::temp, old ? Safety::temporary : Safety::review);
        // With knownSize set, offerable has the guard check the entry for subvolumes itself
        // instead of leaving that to measuredItem's walk.
        candidate.knownSize = bytes;
        candidate.date = newest;
        result.append(candidate);
    }

    // No group is made when no small old entry was found.
    if (gathered.isEmpty())
        return;
    const QString count = QString::number(gathered.size());
    Candidate candidate(gathered,
                        title + QString::fromUtf8(" – ")
                            + L10n::text(QStringLiteral("altri ") + count + QStringLiteral(" elementi"),
                                         count + QStringLiteral(" other items")),
                        L10n::text(QStringLiteral("File e cartelle temporanei non modificati ") + agePhrase + '.',
                                   QStringLiteral("Temporary files and folders not modified ") + agePhrase + '.'),
                        Category::temp, Safety::temporary);
    // The summed sizes of the pooled entries. Together with knownSize, this again keeps the
    // subvolume check in offerable.
    candidate.knownSize = gatheredBytes;
    candidate.minSize = gatheredFloor;
    candidate.date = gatheredNewest;
    result.append(candidate);
}
