#include "SingleInstance.h"

#include "model/NativePath.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray activateRequest = "activate\n";
const QByteArray confirmation = "ok\n";
// What a client may send before it is dropped: the request, nothing more.
constexpr qint64 requestLimit = 64;
// A socket address holds at most 107 bytes of path on Linux.
constexpr qsizetype socketPathLimit = 100;

// Only the user can enter it: a folder itself (not a link), the user's own,
// with mode 0700.
bool isPrivate(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 0777) == 0700;
}

}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const std::optional<QByteArray> native = NativePath::encode(runtime);
    struct stat status {};
    if (native && QDir::isAbsolutePath(runtime) && ::lstat(native->constData(), &status) == 0 && isPrivate(status))
        return QDir::cleanPath(runtime);
    return QFileInfo(SettingsStore::applicationPath()).absolutePath() + QStringLiteral("/instance");
}

QString SingleInstance::lockPath() const
{
    return folder_ + QStringLiteral("/pulvo.lock");
}

QString SingleInstance::socketName() const
{
    const QString path = folder_ + QStringLiteral("/pulvo.socket");
    if (QFile::encodeName(path).size() <= socketPathLimit || !folderFd_)
        return path;
    // Too long for a socket address: the same place, named through this
    // process's own handle on the folder that was checked.
    return QStringLiteral("/proc/self/fd/%1/pulvo.socket").arg(folderFd_.get());
}

// Makes the folder when it is missing (mode 0700), then holds it open and
// checks what was opened: a folder that others could enter, or that another
// user could have made first, is not used.
bool SingleInstance::openPrivateFolder()
{
    if (folderFd_)
        return true;
    const std::optional<QByteArray> native = NativePath::encode(QDir::cleanPath(folder_));
    if (!native || !QDir::isAbsolutePath(folder_) || !QDir().mkpath(QFileInfo(folder_).absolutePath()))
        return false;
    if (::mkdir(native->constData(), 0700) != 0 && errno != EEXIST)
        return false;
    UniqueFd fd(::open(native->constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !isPrivate(status))
        return false;
    folderFd_ = std::move(fd);
    return true;
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds wait)
{
    if (lock_ && lock_->isLocked())
        return Claim::claimed;
    if (!openPrivateFolder())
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
        while (QLocalSocket* peer = server_->nextPendingConnection())
            admit(peer);
    });
}

void SingleInstance::admit(QLocalSocket* peer)
{
    // Peers that connect and say nothing are bounded in number and in time.
    peers_.removeIf([](const QPointer<QLocalSocket>& known) {
        return !known || known->state() != QLocalSocket::ConnectedState;
    });
    while (peers_.size() >= peerLimit)
        peers_.takeFirst()->abort();
    peers_.append(peer);
    QTimer::singleShot(peerIdleTime, peer, &QLocalSocket::abort);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->bytesAvailable() > requestLimit) {
            peer->abort();
            return;
        }
        if (!peer->canReadLine())
            return;
        if (peer->readLine(requestLimit) == activateRequest) {
            peer->write(confirmation);
            peer->flush();
            emit activationRequested();
        }
        peer->disconnectFromServer();
    });
}

bool SingleInstance::notifyRunning(std::chrono::milliseconds timeout) const
{
    if (!folderFd_)
        return false;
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
