#include "SingleInstance.h"

#include "platform/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray activateRequest = "activate\n";
const QByteArray confirmation = "ok\n";
// What a client may send before it is dropped: the request, nothing more.
constexpr qint64 requestLimit = 64;
// A socket address holds at most 107 bytes of path on Linux.
constexpr qsizetype socketPathLimit = 100;

bool isPrivateFolder(const QString& path)
{
    struct stat status {};
    return QDir::isAbsolutePath(path) && ::stat(QFile::encodeName(path).constData(), &status) == 0
           && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    return QFileInfo(SettingsStore::applicationPath()).absolutePath();
}

QString SingleInstance::lockPath() const
{
    return folder_ + QStringLiteral("/pulvo.lock");
}

QString SingleInstance::socketName() const
{
    const QString path = folder_ + QStringLiteral("/pulvo.socket");
    if (QFile::encodeName(path).size() <= socketPathLimit)
        return path;
    // Too long for a socket address: a name in the temporary folder, kept
    // apart per user and per lock folder.
    const QByteArray tag = QCryptographicHash::hash(QFile::encodeName(folder_), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("pulvo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(tag));
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds wait)
{
    if (lock_ && lock_->isLocked())
        return Claim::claimed;
    if (!QDir().mkpath(folder_))
        return Claim::unavailable;
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Held as long as the owner lives, however long that is; a dead owner's
    // lock is taken over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(int(wait.count()))) {
        listen();
        return Claim::claimed;
    }
    const QLockFile::LockError error = lock_->error();
    lock_.reset();
    return error == QLockFile::LockFailedError ? Claim::heldElsewhere : Claim::unavailable;
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever answers at the name now is left over from an instance that
    // died: the lock says no other one runs.
    QLocalServer::removeServer(socketName());
    if (!server_->listen(socketName()))
        return; // later starts cannot reach us; they still find the lock held
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->bytesAvailable() > requestLimit) {
                    client->abort();
                    return;
                }
                if (!client->canReadLine())
                    return;
                if (client->readLine(requestLimit) == activateRequest) {
                    client->write(confirmation);
                    client->flush();
                    emit activationRequested();
                }
                client->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::notifyRunning(std::chrono::milliseconds timeout) const
{
    QElapsedTimer clock;
    clock.start();
    // The running instance may be starting too and not listen yet.
    while (clock.elapsed() < timeout.count()) {
        QLocalSocket socket;
        socket.connectToServer(socketName());
        if (socket.waitForConnected(int(std::max<qint64>(1, timeout.count() - clock.elapsed())))) {
            socket.write(activateRequest);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeout.count() - clock.elapsed()))))
                return false;
            while (!socket.canReadLine() && clock.elapsed() < timeout.count())
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, timeout.count() - clock.elapsed()))))
                    break;
            return socket.canReadLine() && socket.readLine(requestLimit) == confirmation;
        }
        QThread::msleep(50);
    }
    return false;
}
