#include "Trash.h"

#include "model/FS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

QString folder()
{
#ifdef __APPLE__
    return FS::homeURL(QStringLiteral(".Trash"));
#else
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The variable is honoured only as an absolute path, as the base-directory rules say.
    if (dataHome.isEmpty() || !dataHome.startsWith('/'))
        dataHome = FS::homeURL(QStringLiteral(".local/share"));
    return FS::appending(FS::standardized(dataHome), QStringLiteral("Trash"));
#endif
}

QString itemsFolder()
{
#ifdef __APPLE__
    return folder();
#else
    return FS::appending(folder(), QStringLiteral("files"));
#endif
}

bool ensureExists()
{
    const QString trash = folder();
    bool ok = true;
    for (const QString& path : {trash, FS::appending(trash, QStringLiteral("files")),
                                FS::appending(trash, QStringLiteral("info"))}) {
        if (!QFileInfo(path).isDir()) {
            ok = QDir().mkpath(path) && ok;
            ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
        }
    }
    return ok && QFileInfo(itemsFolder()).isDir();
}

std::optional<QString> moveToTrash(const QString& path)
{
    // Qt moves the file into ./files of the working folder when the home Trash's
    // parent is missing, and still reports success: make the Trash first and
    // check where the file went.
    if (!ensureExists())
        return QStringLiteral("cannot create the Trash folder");
    QFile file(path);
    if (!file.moveToTrash()) {
        const QString error = file.errorString();
        return error.isEmpty() ? QStringLiteral("cannot move to the Trash") : error;
    }
    // After the move QFile names the file's place in the Trash.
    const QString trashedPath = file.fileName();
    const QString items = FS::canonicalPath(itemsFolder()) + '/';
    const QString landed = FS::canonicalPath(trashedPath);
    if (landed.startsWith(items) || trashedPath.startsWith(itemsFolder() + '/'))
        return std::nullopt;
#ifndef __APPLE__
    // An item on another volume goes to that volume's own Trash
    // ("$top/.Trash-$uid/files" or "$top/.Trash/$uid/files").
    const QString uid = QString::number(::getuid());
    const QString holder = FS::parent(landed);
    if (FS::lastComponent(holder) == QLatin1String("files")) {
        const QString trashDir = FS::parent(holder);
        if (FS::lastComponent(trashDir) == QStringLiteral(".Trash-") + uid
            || (FS::lastComponent(trashDir) == uid && FS::lastComponent(FS::parent(trashDir)) == QLatin1String(".Trash")))
            return std::nullopt;
    }
#endif
    return QStringLiteral("the item was moved to an unexpected place: ") + trashedPath;
}

void forget(const QString& itemPath)
{
#ifdef __APPLE__
    Q_UNUSED(itemPath);
#else
    const QString path = FS::standardized(itemPath);
    if (FS::parent(path) != FS::standardized(itemsFolder()))
        return;
    const QString name = FS::lastComponent(path);
    if (name.isEmpty() || name.contains('/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    // A plain unlink: the record is a file, and a link in its place goes, not its target.
    ::unlink(QFile::encodeName(FS::appending(folder(), QStringLiteral("info/") + name + QStringLiteral(".trashinfo")))
                 .constData());
#endif
}

}
