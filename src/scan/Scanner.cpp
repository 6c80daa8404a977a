/*
 * Supplies the helpers every probe shares. makeItem turns a Candidate into a CleanItem, taking its
 * size as given or measuring its paths, and drops it below a size floor. removeOverlaps keeps only
 * the shallowest of candidates that name the same or nested paths. mediaFolders records the
 * desktop's media folders by device and inode, so that walks can recognise them whatever their
 * name or link. progress forwards a report only when a callback was given.
 */
#include "Scanner.h"

#include "model/FS.h"
#include "model/NativePath.h"

#include <QSet>

#include <algorithm>

Scanner::Scanner(Report report) : report(std::move(report)) {}

// Both fields must match: inode numbers repeat across file systems, so the inode alone could
// mistake a folder on another device for a media folder.
bool Scanner::MediaFolders::contains(const struct stat& status) const
{
    return std::any_of(identities.begin(), identities.end(), [&status](const std::pair<dev_t, ino_t>& identity) {
        return identity.second == status.st_ino && identity.first == status.st_dev;
    });
}

// A kind whose folder is missing, unreadable or not a directory adds nothing, so the list holds
// zero to four identities.
Scanner::MediaFolders Scanner::mediaFolders(const UserFolders& folders)
{
    MediaFolders media;
    for (const UserFolders::Kind kind : {UserFolders::Kind::pictures, UserFolders::Kind::music,
                                         UserFolders::Kind::videos, UserFolders::Kind::publicShare}) {
        if (const std::optional<FileStatus> status = FS::status(folders.path(kind)); status && S_ISDIR(status->st.st_mode))
            media.identities.emplace_back(status->st.st_dev, status->st.st_ino);
    }
    return media;
}

void Scanner::progress(const QString& message, std::optional<double> fraction) const
{
    if (report)
        report(message, fraction);
}

// The id is the candidate's own, else its first URL; a candidate with neither yields nothing. A
// candidate of unknown size is returned before any floor is applied, with size 0 and sizeKnown
// false.
std::optional<CleanItem> Scanner::makeItem(const Candidate& candidate, bool* lookThrough)
{
    QString id;
    if (candidate.id)
        id = *candidate.id;
    else if (!candidate.urls.isEmpty())
        id = candidate.urls.first();
    else
        return std::nullopt;

    CleanItem item(candidate.category);
    item.id = id;
    item.urls = candidate.urls;
    // Names and details are made of file names, tool output and what files
    // hold, as they are: here, once for every view and the scan's output,
    // whatever would not show as itself becomes a visible escape. A probe
    // gives them unescaped (FS::lastComponent, FS::tildePath), so that each
    // is escaped exactly once.
    item.name = NativePath::displayText(candidate.name);
    item.detail = NativePath::displayText(candidate.detail);
    item.safety = candidate.safety;
    item.contentsOnly = candidate.contentsOnly;
    item.removal = candidate.removal;
    item.date = candidate.date;

    if (candidate.unknownSize) {
        item.size = 0;
        item.sizeKnown = false;
        return item;
    }

    qint64 size = 0;
    if (candidate.knownSize) {
        size = *candidate.knownSize;
    } else {
        // Only this branch measures, so lookThrough is left untouched when the size is known or
        // unknown. The newest time fills the date only where the candidate gave none and that time
        // lies after the epoch.
        const FS::Measurement measured = FS::measure(item.sizedPaths());
        size = measured.bytes;
        if (lookThrough)
            *lookThrough = measured.otherDeviceBelow || measured.unreadableBelow;
        if (!item.date && measured.newest.toMSecsSinceEpoch() > 0)
            item.date = measured.newest;
    }

    // An explicit minSize is inclusive. Otherwise size > defaultMinSize - 1 keeps 5000000 bytes
    // and drops 4999999.
    const bool kept = candidate.minSize ? size >= *candidate.minSize : size > defaultMinSize - 1;
    if (!kept)
        return std::nullopt;
    item.size = size;
    item.sizeKnown = true;
    return item;
}

namespace {

int componentCount(const QString& path)
{
    // "/a/b" has three: the root, a and b.
    return int(path.split('/', Qt::SkipEmptyParts).size()) + (path.startsWith('/') ? 1 : 0);
}

// The path without its last component; empty when nothing is left above it.
QString withoutLastComponent(const QString& path)
{
    // "/a/b" gives "/a", "/a" gives "/", and "a" gives empty, which ends the ancestor loop in
    // removeOverlaps.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

}

// Candidates are taken shallowest first, by the component count of their first URL; stable_sort
// keeps input order among equals. A candidate is dropped when any of its standardized paths, or
// any ancestor short of the root, is already claimed. With "/h/.cache" kept, "/h/.cache/pip" tests
// itself, then "/h/.cache", and is dropped; an exact duplicate falls the same way. Candidates
// without URLs are never compared and follow at the end, so the result is not in input order.
QList<Candidate> Scanner::removeOverlaps(const QList<Candidate>& candidates)
{
    QList<const Candidate*> located;
    QList<const Candidate*> unlocated;
    for (const Candidate& candidate : candidates)
        (candidate.urls.isEmpty() ? unlocated : located).append(&candidate);

    QList<std::pair<int, const Candidate*>> sorted;
    sorted.reserve(located.size());
    for (const Candidate* candidate : located)
        sorted.append({componentCount(candidate->urls.first()), candidate});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    QSet<QString> claimed;
    QList<Candidate> result;
    for (const auto& [depth, candidate] : sorted) {
        Q_UNUSED(depth);
        QStringList paths;
        bool inside = false;
        for (const QString& url : candidate->urls) {
            const QString path = FS::standardized(url);
            paths.append(path);
            for (QString tested = path; tested.size() > 1 && !inside; tested = withoutLastComponent(tested))
                inside = claimed.contains(tested);
            if (inside)
                break;
        }
        if (inside)
            continue;
        // Paths are claimed only once the candidate is kept, so a dropped candidate blocks nothing
        // after it.
        for (const QString& path : paths)
            claimed.insert(path);
        result.append(*candidate);
    }
    for (const Candidate* candidate : unlocated)
        result.append(*candidate);
    return result;
}
