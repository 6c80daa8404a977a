#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/NativePath.h"
#include "walk/FileStatus.h"
#include "walk/TreeWalk.h"
#include "platform/Packages.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr qint64 downloadFloor = 20000000;

QDateTime modificationTime(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

bool neverEntered(std::string_view name)
{
    return name == "node_modules" || name == "Pods" || name == "DerivedData";
}

// The extension after the last dot, or nothing (a leading dot starts no extension).
std::string_view extension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

// b is lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto same = [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// Libraries and applications: neither entered nor offered.
bool isExcludedPackage(std::string_view ext)
{
    static constexpr std::string_view excluded[] = {"photoslibrary", "musiclibrary", "tvlibrary",
                                                     "app",           "photolibrary", "aplibrary"};
    return std::any_of(std::begin(excluded), std::end(excluded),
                       [ext](std::string_view e) { return equalsIgnoringCase(ext, e); });
}

struct LargeFinding {
    TreeWalk::Position position;
    QString path;
    qint64 size;
    std::optional<QDateTime> date;
    bool package;
};

Candidate largeCandidate(const QString& path, qint64 size, const std::optional<QDateTime>& date, bool package,
                         qint64 threshold)
{
    QString detail = Names::kind(path, package);
    if (date) {
        const QString when = Names::mediumDate(*date);
        detail += L10n::text(QStringLiteral(", modificato il ") + when, QStringLiteral(", modified on ") + when);
    }
    detail += '.';
    Candidate candidate({path}, FS::lastComponent(path), detail, Category::largeFiles, Safety::review);
    candidate.knownSize = size;
    candidate.minSize = threshold;
    candidate.date = date;
    return candidate;
}

}

std::optional<Candidate> Scanner::downloadCandidate(const QString& entry, const QDateTime& cutoff)
{
    const std::optional<FS::EntryTimes> times = FS::entryTimes(entry);
    if (!times)
        return std::nullopt;
    // The date it was added to the folder: its birth time where the file system
    // records one (a package unpacked today is new, whatever its files' dates),
    // else the modification date.
    const std::optional<QDateTime> added = times->born ? times->born : times->modified;
    if (!added || !(*added < cutoff))
        return std::nullopt;
    const QDateTime& date = *added;
    const QString kind = Names::kind(entry, times->isDirectory);
    const QString when = Names::mediumDate(date);
    Candidate candidate({entry}, FS::lastComponent(entry),
                        L10n::text(kind + QStringLiteral(", scaricato il ") + when + '.',
                                   kind + QStringLiteral(", downloaded on ") + when + '.'),
                        Category::downloads, Safety::review);
    candidate.minSize = downloadFloor;
    candidate.date = date;
    return candidate;
}

QList<Candidate> Scanner::scanDownloads(const QString& folder, int oldDownloadsDays)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(oldDownloadsDays) * 86400);
    QList<Candidate> result;
    for (const QString& entry : FS::ownContents(folder, false)) {
        if (auto candidate = downloadCandidate(entry, cutoff))
            result.append(*candidate);
    }
    return result;
}

QList<Candidate> Scanner::scanLargeFiles(qint64 threshold, const UserFolders& folders)
{
    // The names of the system the search was made for, where they exist; the
    // desktop's folders of pictures, music, videos and public files, whatever
    // it names them and wherever they lie, are never entered either.
    static const QStringList skippedTopLevel{QStringLiteral("Library"), QStringLiteral("Applications"),
                                             QStringLiteral("Applications (Parallels)")};
    const MediaFolders media = mediaFolders(folders);
    // The search stays on the home folder's own file system and mount: another
    // volume, a bind mount or a network or FUSE file system mounted in the home,
    // at the top level or deeper, is neither searched nor offered.
    const std::optional<FileStatus> home = FS::status(FS::home());
    QStringList tops;
    std::vector<std::string> walkRoots;
    for (const QString& top : FS::contents(FS::home(), false)) {
        if (skippedTopLevel.contains(FS::lastComponent(top)))
            continue;
        tops.append(top);
        // The walk follows a top-level link where no deadline guards it: where
        // it leads is read here first, within the deadline, so that a link into
        // a mount whose server stopped answering (~/Downloads kept on sshfs)
        // holds no scan. Only a link to a folder of the home's own mount would
        // be searched; an entry that cannot be read in time is not either. What
        // is not walked stays in its place, empty.
        const std::optional<FileStatus> own = FS::status(top, false);
        bool walked = own.has_value();
        if (own && S_ISLNK(own->st.st_mode)) {
            const std::optional<FileStatus> reached = FS::status(top);
            walked = home && reached && S_ISDIR(reached->st.st_mode) && reached->sameMountAs(*home);
        }
        walkRoots.push_back(walked ? NativePath::encode(top).value_or(QByteArray()).toStdString() : std::string());
    }
    if (tops.isEmpty())
        return {};

    const QString looking =
        L10n::text(QStringLiteral("Cerco file grandi in "), QStringLiteral("Looking for large files in "));
    std::mutex mutex;
    std::vector<LargeFinding> findings;
    const auto keep = [&](LargeFinding finding) {
        const std::lock_guard lock(mutex);
        findings.push_back(std::move(finding));
    };

    // The top-level entries are the roots of one walk: the threads go on with
    // the next one while the last folders of another are still being read, and
    // positions (root index first) put the findings back in order. The walk
    // reaches a root when it starts searching it, and that is when its text is
    // sent. Every entry keeps its status, read while listing: a file's
    // allocated size is all it takes to judge it.
    TreeWalk walk;
    // A top-level entry that is a link to a folder is walked like the folder.
    walk.followRootLinks = true;
    walk.onRoot = [&](const TreeWalk::Root& root) {
        if (root.status && S_ISDIR(root.status->st_mode) && media.contains(*root.status))
            return false;
        const QString& top = tops[qsizetype(root.index)];
        progress(looking + FS::displayPath(top) + QString::fromUtf8("…"));
        if (root.status && S_ISDIR(root.status->st_mode))
            return home && root.status->st_dev == home->st.st_dev && root.mount == home->mount;
        // Anything else is judged as itself: a link to a file is no file.
        FileStatus own;
        if (!FileStatus::read(AT_FDCWD, walkRoots[root.index].c_str(), false, own) || !S_ISREG(own.st.st_mode)
            || own.mountRoot)
            return false;
        const qint64 size = qint64(own.st.st_blocks) * 512;
        if (size >= threshold)
            keep({TreeWalk::Position{std::uint32_t(root.index)}, top, size, modificationTime(own.st), false});
        return false;
    };
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const auto entries = folder.entries();
        const dev_t device = folder.status().st_dev;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TreeWalk::Entry& entry = entries[i];
            if (entry.name.front() == '.') {
                folder.skip(i); // hidden entries are neither entered nor offered
                continue;
            }
            // Unreadable entries and links are passed over; a link is never
            // entered. So is whatever is mounted here (a file can be a mount
            // point too).
            if (!entry.status || S_ISLNK(entry.status->st_mode) || entry.mountPoint)
                continue;
            const struct stat& st = *entry.status;
            if (S_ISDIR(st.st_mode)) {
                // Another device's folder (a btrfs subvolume): not entered.
                if (entry.closesCycle || st.st_dev != device)
                    continue;
                const std::string_view ext = extension(entry.name);
                if (neverEntered(entry.name) || (!ext.empty() && isExcludedPackage(ext)) || media.contains(st)) {
                    folder.skip(i);
                    continue;
                }
                if (ext.empty() || !Packages::isPackageExtension(QString::fromUtf8(ext.data(), qsizetype(ext.size()))))
                    continue; // any other folder is entered
                // A document package counts as one file: measured whole (a walk
                // of its own on the same threads), never entered.
                folder.skip(i);
                const QString path = FS::decodedPath(folder.entryPath(i));
                const FS::Measurement measured = FS::measure({path});
                if (measured.bytes >= threshold)
                    keep({folder.position(i), path, measured.bytes, modificationTime(st), true});
                continue;
            }
            if (!S_ISREG(st.st_mode))
                continue;
            const qint64 size = qint64(st.st_blocks) * 512;
            if (size >= threshold)
                keep({folder.position(i), FS::decodedPath(folder.entryPath(i)), size, modificationTime(st), false});
        }
    };
    walk.run(walkRoots);

    std::sort(findings.begin(), findings.end(),
              [](const LargeFinding& a, const LargeFinding& b) { return a.position < b.position; });
    QList<Candidate> result;
    result.reserve(qsizetype(findings.size()));
    for (const LargeFinding& finding : findings)
        result.append(largeCandidate(finding.path, finding.size, finding.date, finding.package, threshold));
    return result;
}
