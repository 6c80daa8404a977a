#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "platform/Packages.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr qint64 downloadFloor = 20000000;

QDateTime modificationTime(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

bool neverEntered(const char* name)
{
    return std::strcmp(name, "node_modules") == 0 || std::strcmp(name, "Pods") == 0
        || std::strcmp(name, "DerivedData") == 0;
}

// The extension after the last dot, or nothing (a leading dot starts no extension).
const char* extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && dot != name && dot[1] != '\0' ? dot + 1 : nullptr;
}

// Libraries and applications: neither entered nor offered.
bool isExcludedPackage(const char* ext)
{
    static const char* const excluded[] = {"photoslibrary", "musiclibrary", "tvlibrary",
                                           "app",           "photolibrary", "aplibrary"};
    return std::any_of(std::begin(excluded), std::end(excluded),
                       [ext](const char* e) { return ::strcasecmp(ext, e) == 0; });
}

struct LargeFinding {
    std::vector<quint32> order;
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
    struct stat st;
    if (::lstat(QFile::encodeName(entry).constData(), &st) != 0)
        return std::nullopt;
    // The platform keeps no date of arrival in the folder: the modification date stands in.
    const QDateTime date = modificationTime(st);
    if (!(date < cutoff))
        return std::nullopt;
    const QString kind = Names::kind(entry, S_ISDIR(st.st_mode));
    const QString when = Names::mediumDate(date);
    Candidate candidate({entry}, FS::lastComponent(entry),
                        L10n::text(kind + QStringLiteral(", scaricato il ") + when + '.',
                                   kind + QStringLiteral(", downloaded on ") + when + '.'),
                        Category::downloads, Safety::review);
    candidate.minSize = downloadFloor;
    candidate.date = date;
    return candidate;
}

QList<Candidate> Scanner::scanDownloads(int oldDownloadsDays)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(oldDownloadsDays) * 86400);
    QList<Candidate> result;
    for (const QString& entry : FS::contents(FS::homeURL(QStringLiteral("Downloads")), false)) {
        if (auto candidate = downloadCandidate(entry, cutoff))
            result.append(*candidate);
    }
    return result;
}

QList<Candidate> Scanner::scanLargeFiles(qint64 threshold)
{
    static const QStringList skippedTopLevel{QStringLiteral("Library"), QStringLiteral("Applications"),
                                             QStringLiteral("Applications (Parallels)")};
    QList<Candidate> result;
    for (const QString& top : FS::contents(FS::home(), false)) {
        if (skippedTopLevel.contains(FS::lastComponent(top)))
            continue;
        progress(L10n::text(QStringLiteral("Cerco file grandi in "), QStringLiteral("Looking for large files in "))
                 + FS::displayPath(top) + QString::fromUtf8("…"));

        if (!FS::isDirectory(top)) {
            struct stat st;
            if (::lstat(QFile::encodeName(top).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const qint64 size = qint64(st.st_blocks) * 512;
            if (size >= threshold)
                result.append(largeCandidate(top, size, modificationTime(st), false, threshold));
            continue;
        }

        std::mutex mutex;
        std::vector<LargeFinding> findings;
        walkTree(top, true, [&](const WalkEntry& entry) {
            if (entry.isSymlink)
                return false;
            if (entry.isDirectory) {
                const char* ext = extension(entry.name);
                if (neverEntered(entry.name) || (ext && isExcludedPackage(ext)))
                    return false;
                if (!ext || !Packages::isPackageExtension(QString::fromUtf8(ext)))
                    return true;
                // A document package counts as one file: measured whole, never entered.
                const QString path = entry.path();
                const FS::Measurement measured = FS::measure({path});
                if (measured.bytes < threshold)
                    return false;
                struct stat st;
                std::optional<QDateTime> date;
                if (::fstatat(entry.folderFd, entry.name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    date = modificationTime(st);
                LargeFinding finding{entry.order(), path, measured.bytes, date, true};
                const std::lock_guard lock(mutex);
                findings.push_back(std::move(finding));
                return false;
            }
            if (!entry.isRegularFile)
                return false;
            struct stat st;
            if (::fstatat(entry.folderFd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                return false;
            const qint64 size = qint64(st.st_blocks) * 512;
            if (size < threshold)
                return false;
            LargeFinding finding{entry.order(), entry.path(), size, modificationTime(st), false};
            const std::lock_guard lock(mutex);
            findings.push_back(std::move(finding));
            return false;
        });
        std::sort(findings.begin(), findings.end(),
                  [](const LargeFinding& a, const LargeFinding& b) { return a.order < b.order; });
        for (const LargeFinding& finding : findings)
            result.append(largeCandidate(finding.path, finding.size, finding.date, finding.package, threshold));
    }
    return result;
}
