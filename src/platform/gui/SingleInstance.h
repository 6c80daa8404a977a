#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;

// One running instance per user. The running instance holds a lock file and
// listens on a local socket beside it; a later start finds the lock held,
// asks the running instance over the socket to come forward, and ends.
// A lock whose owner died is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        claimed,       // this process is the running instance
        heldElsewhere, // another process is
        unavailable,   // no lock can be made here: run without the rule
    };

    // `folder` holds the lock and the socket: the user's private runtime
    // folder (see defaultFolder()).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR when it is an absolute folder that belongs to the
    // user, else the application's settings folder.
    static QString defaultFolder();

    // Tries to become the running instance. `wait` lets a starting instance
    // wait for a quitting one to let go (a relaunch); without it a held lock
    // answers at once.
    Claim claim(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    // Asks the running instance to come forward; true once it confirmed.
    bool notifyRunning(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const;

    QString lockPath() const;
    QString socketName() const;

signals:
    // Another start asked this instance to come forward.
    void activationRequested();

private:
    void listen();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
