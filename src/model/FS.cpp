#include "FS.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <fts.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

struct Roots {
    QString home;
    QString canonicalHome;
    std::optional<QString> userTemp;
    std::optional<QString> userCache;
    QString privateTmp;
};

std::once_flag rootsOnce;
Roots roots;
std::optional<QString> homeOverride;
bool tempOverridden = false;
Roots tempOverride;

QString resolvedFolder(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? FS::standardized(path) : canonical;
}

void computeRoots()
{
    roots.home = FS::standardized(homeOverride ? *homeOverride : QDir::homePath());
    roots.canonicalHome = resolvedFolder(roots.home);
#ifdef _CS_DARWIN_USER_TEMP_DIR
    roots.userTemp = FS::confstrURL(_CS_DARWIN_USER_TEMP_DIR);
    roots.userCache = FS::confstrURL(_CS_DARWIN_USER_CACHE_DIR);
#endif
    // Linux has no per-user temporary or cache folder of the system's own;
    // $TMPDIR and ~/.cache are not taken, as whole entries in temporary roots may be removed.
    roots.privateTmp = QFileInfo::exists(QStringLiteral("/private/tmp")) ? QStringLiteral("/private/tmp")
                                                                        : QStringLiteral("/tmp");
    if (tempOverridden) {
        roots.userTemp = tempOverride.userTemp;
        roots.userCache = tempOverride.userCache;
        roots.privateTmp = tempOverride.privateTmp;
    }
}

const Roots& processRoots()
{
    std::call_once(rootsOnce, computeRoots);
    return roots;
}

struct HardLinkID {
    qint32 dev;
    quint64 ino;
    bool operator==(const HardLinkID&) const = default;
};

struct HardLinkHash {
    size_t operator()(const HardLinkID& id) const noexcept
    {
        size_t h = std::hash<quint32>{}(static_cast<quint32>(id.dev));
        return h ^ (std::hash<quint64>{}(id.ino) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

}

namespace FS {

QString standardized(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString cleaned = QDir::cleanPath(path);
    return cleaned;
}

QString appending(const QString& base, const QString& relative)
{
    if (relative.isEmpty())
        return base;
    if (base.endsWith('/'))
        return base + relative;
    return base + '/' + relative;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

QString parent(const QString& path)
{
    const QString p = standardized(path);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

QString pathExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString home()
{
    return processRoots().home;
}

QString canonicalHome()
{
    return processRoots().canonicalHome;
}

QString homeURL(const QString& relative)
{
    return appending(home(), relative);
}

std::optional<QString> userTempDirectory()
{
    return processRoots().userTemp;
}

std::optional<QString> userCacheDirectory()
{
    return processRoots().userCache;
}

QString privateTmp()
{
    return processRoots().privateTmp;
}

QStringList tempRoots()
{
    QStringList list;
    if (auto temp = userTempDirectory())
        list.append(*temp);
    if (auto cache = userCacheDirectory())
        list.append(*cache);
    if (const QString tmp = privateTmp(); !tmp.isEmpty())
        list.append(tmp);
    return list;
}

std::optional<QString> confstrURL(int name)
{
    char buffer[1024] = {};
    const size_t length = ::confstr(name, buffer, sizeof buffer);
    if (length < 1)
        return std::nullopt;
    buffer[sizeof buffer - 1] = '\0';
    const QString text = QString::fromUtf8(buffer);
    if (text.isEmpty())
        return std::nullopt;
    return resolvedFolder(text);
}

bool exists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QStringList contents(const QString& folder, bool includeHidden)
{
    QStringList list;
    if (folder.isEmpty())
        return list;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return list;
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!includeHidden && name[0] == '.')
            continue;
        list.append(prefix + QFile::decodeName(name));
    }
    ::closedir(dir);
    return list;
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || (::stat(native.constData(), &st) != 0 && ::lstat(native.constData(), &st) != 0))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

QString displayPath(const QString& path)
{
    const QString prefix = home() + '/';
    if (path.startsWith(prefix))
        return QStringLiteral("~/") + path.mid(prefix.size());
    return path;
}

QString canonicalPath(const QString& path)
{
    const QString standard = standardized(path);
    if (standard.isEmpty() || standard == QLatin1String("/"))
        return standard;
    const QString parentPath = parent(standard);
    QString resolvedParent = QFileInfo(parentPath).canonicalFilePath();
    // A missing parent: resolve what exists above it.
    if (resolvedParent.isEmpty())
        resolvedParent = parentPath == standard ? parentPath : canonicalPath(parentPath);
    return standardized(appending(resolvedParent, lastComponent(standard)));
}

bool isOwnedByCurrentUser(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid();
}

Measurement measure(const QStringList& paths)
{
    qint64 bytes = 0;
    qint64 newest = 0;
    std::unordered_set<HardLinkID, HardLinkHash> seen;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        QByteArray native = QFile::encodeName(path);
        char* argv[] = {native.data(), nullptr};
        FTS* fts = ::fts_open(argv, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
        if (!fts)
            continue;
        while (FTSENT* entry = ::fts_read(fts)) {
            switch (entry->fts_info) {
            case FTS_D:
            case FTS_F:
            case FTS_SL:
            case FTS_DEFAULT: break;
            default: continue;
            }
            const struct stat* st = entry->fts_statp;
            if (!st)
                continue;
            newest = std::max<qint64>(newest, st->st_mtim.tv_sec);
            if (entry->fts_info != FTS_D && st->st_nlink >= 2) {
                if (!seen.insert({static_cast<qint32>(st->st_dev), static_cast<quint64>(st->st_ino)}).second)
                    continue;
            }
            bytes += qint64(st->st_blocks) * 512;
        }
        ::fts_close(fts);
    }
    return {bytes, QDateTime::fromSecsSinceEpoch(newest, Qt::UTC)};
}

qint64 totalSize(const QStringList& paths)
{
    return measure(paths).bytes;
}

qint64 size(const QString& path)
{
    return measure({path}).bytes;
}

QStringList existingSubdirectories(const QString& base, const QStringList& relatives)
{
    QStringList list;
    for (const QString& relative : relatives) {
        const QString path = appending(base, relative);
        if (isDirectory(path))
            list.append(path);
    }
    return list;
}

namespace Testing {
void setHome(const QString& path)
{
    homeOverride = path;
    if (!roots.home.isEmpty()) {
        roots.home = standardized(path);
        roots.canonicalHome = resolvedFolder(roots.home);
    }
}

void setTempRoots(std::optional<QString> userTemp, std::optional<QString> userCache, std::optional<QString> tmp)
{
    tempOverridden = true;
    tempOverride.userTemp = std::move(userTemp);
    tempOverride.userCache = std::move(userCache);
    tempOverride.privateTmp = std::move(tmp).value_or(QString());
    if (!roots.home.isEmpty()) {
        roots.userTemp = tempOverride.userTemp;
        roots.userCache = tempOverride.userCache;
        roots.privateTmp = tempOverride.privateTmp;
    }
}
}

}
