#include "FileManager.h"

#include "model/FS.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace {
constexpr int showItemsAnswerTimeoutMs = 5000;
}

namespace FileManager {

void openParentFolder(const QString& path)
{
    const QString folder = FS::parent(path);
    if (!folder.startsWith('/') || !FS::isDirectory(folder))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void reveal(const QString& path)
{
    reveal(QStringList{path});
}

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentFolder(first);
        return;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsAnswerTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [first](QDBusPendingCallWatcher* self) {
        if (self->isError())
            openParentFolder(first);
        self->deleteLater();
    });
}

}
