/*
 * Shows entries in the desktop's file manager over the session bus, and falls back to opening the
 * folder that holds the first entry. reveal turns each path into a file address through fileUrl
 * and sends one ShowItems request without waiting for it. A watcher left in the event loop runs
 * openParentFolder when the request ends in an error or a timeout.
 */
#include "FileManager.h"

#include "model/FS.h"
#include "model/NativePath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace {
// How long the ShowItems request may stay unanswered; past this the call ends in an error and the
// fallback runs.
constexpr int showItemsAnswerTimeoutMs = 5000;
}

namespace FileManager {

std::optional<QUrl> fileUrl(const QString& path)
{
    const std::optional<QByteArray> bytes = NativePath::encode(path);
    // A path that cannot be encoded, or a relative one, has no file address.
    if (!bytes || !bytes->startsWith('/'))
        return std::nullopt;
    // What a path may hold as itself in an address stays; everything else,
    // a byte that is not UTF-8 included, is a percent-encoded byte.
    const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes->toPercentEncoding("/!$&'()*+,;=:@"),
                                       QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void openParentFolder(const QString& path)
{
    const QString folder = FS::parent(path);
    if (!folder.startsWith('/') || !FS::isDirectory(folder))
        return;
    if (const std::optional<QUrl> url = fileUrl(folder))
        QDesktopServices::openUrl(*url);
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
    for (const QString& path : paths) {
        if (const std::optional<QUrl> url = fileUrl(path))
            uris.append(QString::fromLatin1(url->toEncoded()));
    }
    // When no path gave an address, nothing is shown, not even the fallback.
    if (uris.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Parented to the application so it outlives this call; the handler deletes it once the answer
    // or the timeout arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsAnswerTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [first](QDBusPendingCallWatcher* self) {
        if (self->isError())
            openParentFolder(first);
        self->deleteLater();
    });
}

}
