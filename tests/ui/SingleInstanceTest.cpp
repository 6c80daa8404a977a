// One running instance per user, shown with real `pulvo` processes on the
// offscreen platform, each in a scratch home and scratch XDG folders.
#include "InstanceTestSupport.h"
#include "WidgetTestSupport.h"
#include "fixtures/TestSupport.h"
#include "platform/gui/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both starts use the same scratch environment, so they share one runtime folder. The second start
// must end normally with code 0 and never print the running line. The first must report that it
// was brought forward and must still be running afterwards.
TEST(SingleInstance, ASecondStartBringsTheFirstForwardAndEndsAtOnce)
{
    // Checked first, so that a missing program fails here with its path in the message.
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    TestSupport::ScratchDir scratch(QStringLiteral("instances"));
    Instance first(desktopOf(scratch));
    ASSERT_TRUE(first.said(runningLine)) << first.output.toStdString();

    Instance second(desktopOf(scratch));
    ASSERT_TRUE(second.process.waitForFinished(60000));
    // Output written after the last read is added here, so the check below sees everything the
    // second process printed.
    second.output += QString::fromUtf8(second.process.readAll());
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(second.output.contains(runningLine)) << second.output.toStdString();
    EXPECT_TRUE(first.said(broughtForwardLine)) << first.output.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(SingleInstance, ARelaunchedInstanceWaitsForTheOneItReplaces)
{
    TestSupport::ScratchDir scratch(QStringLiteral("relaunch"));
    Instance first(desktopOf(scratch));
    ASSERT_TRUE(first.said(runningLine)) << first.output.toStdString();

    QProcessEnvironment relaunched = desktopOf(scratch);
    // Setting PULVO_RELAUNCH to "1" makes this start wait for the first instance rather than hand
    // over to it.
    relaunched.insert(QStringLiteral("PULVO_RELAUNCH"), QStringLiteral("1"));
    Instance next(relaunched);
    // Neither handing over to the old instance nor starting beside it.
    EXPECT_FALSE(next.said(runningLine, 1000));
    EXPECT_EQ(next.process.state(), QProcess::Running);
    // The first instance must not have been brought forward by the relaunched one.
    EXPECT_FALSE(first.output.contains(broughtForwardLine));

    // The relaunched instance reports running only after the first has ended.
    first.process.terminate();
    ASSERT_TRUE(first.process.waitForFinished(30000));
    EXPECT_TRUE(next.said(runningLine)) << next.output.toStdString();
}

TEST(SingleInstance, AFolderWhereNoLockCanBeMadeLeavesTheRuleOut)
{
    // Permission bits do not restrict root, so the folder could still be written and the claim
    // would succeed.
    if (TestSupport::runningAsRoot())
        GTEST_SKIP() << "root writes everywhere";
    TestSupport::ScratchDir scratch(QStringLiteral("locked-out"));
    QDir().mkpath(scratch("runtime"));
    // The owner keeps read and search rights but loses write, so nothing can be created in the
    // folder. The claim then reports unavailable, not claimed or heldElsewhere.
    QFile::setPermissions(scratch("runtime"), QFile::ReadOwner | QFile::ExeOwner);
    SingleInstance instance(scratch("runtime"));
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    // The check above is an EXPECT rather than an ASSERT, so this line still runs and gives write
    // access back even when that check fails.
    QFile::setPermissions(scratch("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Another user's running instance in a folder Pulvo is told to use: a lock
// held by a live process and a socket that answers every request as a
// running Pulvo would.
class PlantedInstance {
public:
    explicit PlantedInstance(const QString& folder) : lock(folder + "/pulvo.lock")
    {
        // The lock names its owner by the program's file name, so it does not look stale.
        QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // A single attempt with no wait. The lock stays held for as long as this object lives,
        // because QLockFile releases it in its destructor.
        EXPECT_TRUE(lock.tryLock(0));
        EXPECT_TRUE(server.listen(folder + "/pulvo.socket")) << server.errorString().toStdString();
        // One newConnection signal can cover several clients, so pending connections are drained
        // in a loop. Each one is counted in peers, and every read on it is answered with "ok\n".
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* peer = server.nextPendingConnection()) {
                ++peers;
                QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
                    peer->readAll();
                    peer->write("ok\n");
                    peer->flush();
                });
            }
        });
    }

    QLockFile lock;
    QLocalServer server;
    // Stays 0 unless something connects to the planted socket.
    int peers = 0;
};

// Pulvo neither obeys nor talks to what was planted in its runtime folder: it
// runs, and a second start comes forward to it, not to the planted one.
void expectPlantedInstanceIgnored(const std::function<void(const QString& runtime)>& prepare)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("planted"));
    const QProcessEnvironment desktop = desktopOf(scratch);
    // Runs before the planted lock and socket exist. Its change to the folder is what should make
    // Pulvo distrust the folder.
    prepare(scratch("runtime"));
    PlantedInstance planted(scratch("runtime"));

    Instance first(desktop);
    EXPECT_TRUE(first.said(runningLine)) << first.output.toStdString();
    Instance second(desktop);
    EXPECT_TRUE(first.said(broughtForwardLine)) << first.output.toStdString();
    EXPECT_TRUE(second.process.waitForFinished(60000));
    EXPECT_EQ(second.process.exitCode(), 0);
    // Zero proves that neither Pulvo start talked to the planted socket.
    EXPECT_EQ(planted.peers, 0);
}

TEST(SingleInstance, ARuntimeFolderOthersMayEnterIsNotTrusted)
{
    expectPlantedInstanceIgnored([](const QString& runtime) {
        // Mode 0777 lets every user enter and write the folder. A failing ASSERT here returns only
        // from this lambda.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    });
}

TEST(SingleInstance, AnotherUsersRuntimeFolderIsNotTrusted)
{
    if (!TestSupport::runningAsRoot())
        GTEST_SKIP() << "only root can give a folder to another user";
    expectPlantedInstanceIgnored([](const QString& runtime) {
        // Gives the folder to uid and gid 65534, which are not root's 0.
        ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    });
}

TEST(SingleInstance, ASocketPathTooLongForAnAddressStaysInThePrivateFolder)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("long"));
    // A run of 120 characters makes the socket path longer than the 108 bytes a Unix socket
    // address holds on Linux.
    const QString folder = scratch(QString(120, 'l') + "/instance");
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    EXPECT_TRUE(QFileInfo(folder + "/pulvo.socket").exists());
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(TestSupport::lstatOf(folder).st_mode & 0777, 0700u); // made private
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&activations] { ++activations; });

    SingleInstance second(folder);
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    // notifyRunning waits for an answer, so it runs on a pool thread. Meanwhile qWaitFor turns
    // this thread's event loop, letting first accept and answer the request.
    QFuture<bool> answered = QtConcurrent::run([&second] { return second.notifyRunning(); });
    EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered.isFinished(); }, 10000));
    EXPECT_TRUE(answered.result());
    // Exactly one activation, so the request was not handled twice.
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, IdlePeersAreBoundedAndDroppedWhileAStartIsStillAnswered)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("peers"));
    SingleInstance instance(scratch("runtime"));
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::claimed);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Four times the limit of idle connections, and every one of them must connect.
    for (int i = 0; i < 4 * SingleInstance::peerLimit; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(instance.socketName());
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
    }
    const auto connected = [&idle] {
        return std::count_if(idle.begin(), idle.end(),
                             [](const auto& peer) { return peer->state() == QLocalSocket::ConnectedState; });
    };
    // The server drops idle peers until at most peerLimit are still connected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return connected() <= SingleInstance::peerLimit; }, 10000)) << connected();

    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&activations] { ++activations; });
    // A new peer is still answered after the flood.
    QLocalSocket asking;
    asking.connectToServer(instance.socketName());
    ASSERT_TRUE(asking.waitForConnected(5000));
    asking.write("activate\n");
    EXPECT_TRUE(QTest::qWaitFor([&asking] { return asking.canReadLine(); }, 10000));
    EXPECT_EQ(asking.readLine(), "ok\n");
    EXPECT_EQ(activations, 1);

    // In the end every idle peer is dropped; 30 seconds are allowed for this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return connected() == 0; }, 30000)) << connected();
}

}
