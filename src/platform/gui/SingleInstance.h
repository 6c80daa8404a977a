#pragma once

#include "walk/UniqueFd.h"

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The running instance holds a lock file and
// listens on a local socket beside it, both in a folder that only the user
// can enter; a later start finds the lock held, asks the running instance
// over the socket to come forward, and ends. A lock whose owner died is taken
// over. Another local user can neither hold the lock nor answer in our place.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        claimed,       // this process is the running instance
        heldElsewhere, // another process is
        unavailable,   // no private folder, or no lock can be made there: run without the rule
    };

    // At most this many peers are connected at once; the oldest goes first.
    static constexpr int peerLimit = 8;
    // A peer that has not made its request by then is dropped.
    static constexpr std::chrono::milliseconds peerIdleTime{5000};

    // `folder` holds the lock and the socket; it must be the user's own, not
    // a link, with no access for anybody else (see defaultFolder()). A
    // missing one is made so.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR when it is a folder of the user's own with mode 0700,
    // else the private folder "instance" in the application's settings folder.
    static QString defaultFolder();

    // Tries to become the running instance. `wait` lets a starting instance
    // wait for a quitting one to let go (a relaunch); without it a held lock
    // answers at once.
    Claim claim(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    // After a claim that found the lock held: asks the running instance to
    // come forward; true once it confirmed.
    bool notifyRunning(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const;

    QString lockPath() const;
    // Where the socket is reached, once the folder was claimed: a path
    // inside the folder (through this process's handle on the folder when the
    // plain path is too long for a socket address).
    QString socketName() const;

signals:
    // Another start asked this instance to come forward.
    void activationRequested();

private:
    bool openPrivateFolder();
    void listen();
    void admit(QLocalSocket* peer);

    QString folder_;
    UniqueFd folderFd_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QList<QPointer<QLocalSocket>> peers_; // oldest first
};
