#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "walk/TreeWalk.h"

#include <QFile>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 entryFloor = 50000000;
constexpr qint64 gatheredFloor = 1000000;
constexpr int progressEvery = 200;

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
    table.insert(QStringLiteral("claude-") + QString::number(::getuid()),
                 known("Claude Code – file temporanei", "Claude Code – temporary files",
                       "Cartelle di lavoro delle sessioni di Claude Code.", "Working folders of Claude Code sessions."));
    return table;
}

bool isModuleCacheName(const QString& name)
{
    return name == QLatin1String("clang") || name == QLatin1String("org.llvm.clang")
        || name == QLatin1String("org.swift.swiftpm") || name.startsWith(QLatin1String("org.llvm.clang."));
}

struct ListedEntry {
    QString path;
    bool isFolder = false; // exists and is a folder, a link followed; only when asked for
};

// One folder's entries in listing order, read by the walking engine without
// entering any of them. The folder itself may be reached through a link, as
// opening it by path would. A folder that cannot be listed gives no entries.
QList<ListedEntry> listFolder(const QString& folder, bool includeHidden, bool testFolders)
{
    QList<ListedEntry> list;
    if (folder.isEmpty())
        return list;
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    TreeWalk walk;
    walk.statEntries = false;
    walk.followRootLinks = true;
    walk.onFolder = [&](TreeWalk::Folder& listed) {
        listed.skipAll();
        list.reserve(qsizetype(listed.entries().size()));
        for (const TreeWalk::Entry& entry : listed.entries()) {
            if (!includeHidden && entry.name.front() == '.')
                continue;
            ListedEntry item{prefix + QFile::decodeName(QByteArray(entry.name.data(), qsizetype(entry.name.size()))),
                             false};
            if (testFolders) {
                if (entry.type == DT_LNK) {
                    // Where the link leads, relative to the open folder.
                    char name[NAME_MAX + 1];
                    struct stat target;
                    if (entry.name.size() <= NAME_MAX) {
                        std::memcpy(name, entry.name.data(), entry.name.size());
                        name[entry.name.size()] = '\0';
                        item.isFolder = ::fstatat(listed.fd(), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
                    }
                } else {
                    item.isFolder = entry.status && S_ISDIR(entry.status->st_mode);
                }
            }
            list.append(std::move(item));
        }
    };
    walk.run({QFile::encodeName(folder).toStdString()});
    return list;
}

// Hard links are counted once per measured entry, as measuring each entry on
// its own would: the same file linked from two entries counts in both.
class LinksPerEntry {
public:
    bool firstSighting(std::size_t entry, const struct stat& status)
    {
        const std::lock_guard lock(mutex);
        return seen.insert(Key{entry, status.st_dev, status.st_ino}).second;
    }

private:
    struct Key {
        std::size_t entry;
        dev_t device;
        ino_t inode;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const noexcept
        {
            std::size_t h = std::hash<std::size_t>{}(key.entry);
            h ^= std::hash<std::uint64_t>{}(std::uint64_t(key.device)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            h ^= std::hash<std::uint64_t>{}(std::uint64_t(key.inode)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            return h;
        }
    };
    std::mutex mutex;
    std::unordered_set<Key, Hash> seen;
};

// Size and newest modification time of one entry's tree, added up from the
// folders of that tree as the walk's threads finish them.
struct EntryTotals {
    bool measured = false; // passed the type and owner tests
    bool isFolder = false;
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> newest{0}; // seconds

    void add(qint64 moreBytes, qint64 newestSeen)
    {
        bytes.fetch_add(moreBytes, std::memory_order_relaxed);
        qint64 seen = newest.load(std::memory_order_relaxed);
        while (newestSeen > seen && !newest.compare_exchange_weak(seen, newestSeen, std::memory_order_relaxed)) {
        }
    }
};

}

QList<Candidate> Scanner::scanTemporary(int minAgeDays)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(minAgeDays) * 86400);
    const QString days = QString::number(minAgeDays);
    const QString agePhrase = minAgeDays == 1
        ? L10n::text(QStringLiteral("da almeno 1 giorno"), QStringLiteral("for at least 1 day"))
        : L10n::text(QStringLiteral("da almeno ") + days + QStringLiteral(" giorni"),
                     QStringLiteral("for at least ") + days + QStringLiteral(" days"));
    const QHash<QString, KnownTemp> knownNames = knownTempNames();

    QList<Candidate> result;
    if (const auto userTemp = FS::userTempDirectory())
        scanTempDirectory(*userTemp, L10n::text(QStringLiteral("Cartella temporanea"), QStringLiteral("Temporary folder")),
                          false, cutoff, knownNames, agePhrase, result);
    scanTempDirectory(FS::privateTmp(), QStringLiteral("/tmp"), true, cutoff, knownNames, agePhrase, result);

    const auto cache = FS::userCacheDirectory();
    if (!cache)
        return result;

    // One listing serves both groups.
    const QList<ListedEntry> cacheEntries = listFolder(*cache, false, true);
    QStringList moduleCaches;
    for (const ListedEntry& entry : cacheEntries) {
        if (isModuleCacheName(FS::lastComponent(entry.path)))
            moduleCaches.append(entry.path);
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
    for (const ListedEntry& entry : cacheEntries) {
        if (entry.isFolder && !FS::lastComponent(entry.path).startsWith(QLatin1String("com.apple."))
            && !moduleCaches.contains(entry.path))
            apps.append(entry.path);
    }
    if (!apps.isEmpty()) {
        QStringList shown;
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
    const QList<ListedEntry> entries = listFolder(folder, true, false);
    const QString total = QString::number(entries.size());
    const uid_t uid = ::getuid();

    // Every entry is measured on its own, and all of them in one walk: each
    // entry is a root of it, so its tree is read once, keeps its own device and
    // counts its hard links for itself. Roots are taken in listing order on
    // this thread, which reports the progress as it reaches them, while the
    // pool reads the folders below.
    std::vector<std::string> roots;
    roots.reserve(std::size_t(entries.size()));
    for (const ListedEntry& entry : entries)
        roots.push_back(QFile::encodeName(entry.path).toStdString());
    std::vector<EntryTotals> totals(roots.size());
    LinksPerEntry links;
    const auto countEntry = [&links](std::size_t entry, const struct stat& st, qint64& bytes, qint64& newest) {
        // The date moves before the hard-link test: a second link still dates the tree.
        newest = std::max<qint64>(newest, st.st_mtim.tv_sec);
        if (!S_ISDIR(st.st_mode) && st.st_nlink >= 2 && !links.firstSighting(entry, st))
            return;
        bytes += qint64(st.st_blocks) * 512;
    };

    TreeWalk walk;
    walk.onRoot = [&](const TreeWalk::Root& root) {
        const std::size_t i = root.index;
        if (i % progressEvery == 0) {
            const QString index = QString::number(i);
            progress(L10n::text(QStringLiteral("Controllo i file temporanei in ") + title + QStringLiteral(" (") + index
                                    + QStringLiteral(" di ") + total + QString::fromUtf8(")…"),
                                QStringLiteral("Checking temporary files in ") + title + QStringLiteral(" (") + index
                                    + QStringLiteral(" of ") + total + QString::fromUtf8(")…")));
        }
        // The entry's own status: a link is judged, owned and measured as itself.
        if (!root.status)
            return false;
        const mode_t mode = root.status->st_mode;
        if (!S_ISDIR(mode) && !S_ISREG(mode) && !S_ISLNK(mode))
            return false;
        // In the shared folder only the user's own entries are offered.
        if (ownEntriesOnly && root.status->st_uid != uid)
            return false;
        EntryTotals& entry = totals[i];
        entry.measured = true;
        entry.isFolder = S_ISDIR(mode);
        qint64 bytes = 0;
        qint64 newest = 0;
        countEntry(i, *root.status, bytes, newest);
        entry.add(bytes, newest);
        return true;
    };
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const std::size_t i = folder.rootIndex();
        qint64 bytes = 0;
        qint64 newest = 0;
        for (const TreeWalk::Entry& entry : folder.entries()) {
            if (entry.status && !entry.closesCycle)
                countEntry(i, *entry.status, bytes, newest);
        }
        totals[i].add(bytes, newest);
    };
    walk.run(roots);

    QStringList gathered;
    qint64 gatheredBytes = 0;
    QDateTime gatheredNewest;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const EntryTotals& measured = totals[std::size_t(i)];
        if (!measured.measured)
            continue;
        const QString& entry = entries[i].path;
        const qint64 bytes = measured.bytes.load();
        const QDateTime newest = QDateTime::fromSecsSinceEpoch(measured.newest.load(), Qt::UTC);
        const bool old = newest < cutoff;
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
        if (known != knownNames.constEnd()) {
            displayName = known->name;
            detail = known->detail;
        } else {
            displayName = title + QString::fromUtf8(" › ") + name;
            detail = Names::kind(entry, measured.isFolder)
                + L10n::text(QStringLiteral(" temporaneo."), QStringLiteral(" (temporary)."));
        }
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
        candidate.knownSize = bytes;
        candidate.date = newest;
        result.append(candidate);
    }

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
    candidate.knownSize = gatheredBytes;
    candidate.minSize = gatheredFloor;
    candidate.date = gatheredNewest;
    result.append(candidate);
}
