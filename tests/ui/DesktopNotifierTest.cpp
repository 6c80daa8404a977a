/*
 * Tests that DesktopNotifier sends notifications over D-Bus and falls back when it cannot.
 * BusWithoutServices starts a private dbus-daemon and hands out named connections to it.
 * FakeNotificationService is registered on the "service" connection as the notification daemon and
 * records each Notify call. The notifier talks to it through the "notifier" connection. Each post
 * reports through a callback whether the text was shown, either by the service or by the fallback
 * function.
 */
#include "app/AppTestSupport.h"
#include "platform/gui/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's notification daemon: records every call and
// hands out ids the way a daemon does.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The Notify arguments the tests check; icon, actions and timeout are dropped.
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        calls.append({appName, replacesId, summary, body, hints});
        // A nonzero replacesId comes back unchanged; otherwise the id is 40 plus the number of
        // calls so far, counting this one. So the first call gets 41 and a new one third gets 43.
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
};

// A session bus of the test's own, ended with the test, on which no service
// can be started on demand; reached only through named connections.
class BusWithoutServices {
public:
    // If the daemon does not start, or prints nothing within 5 s, address stays empty; callers
    // assert that it is not.
    BusWithoutServices()
    {
        // No service folders: nothing can be started on demand, so a missing
        // daemon stays missing whatever the machine has installed.
        QFile config(folder.filePath(QStringLiteral("bus.conf")));
        if (config.open(QIODevice::WriteOnly))
            config.write(R"(<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>)");
        config.close();
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        daemon.start();
        // With --print-address=1 the daemon writes its address as the first line on standard
        // output, once it is ready to accept connections.
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // Both named connections are dropped before the daemon is killed. Qt's connectToBus returns an
    // existing connection of the same name, so otherwise the next bus in the fallback loop would
    // get the old "notifier", still bound to a dead daemon.
    ~BusWithoutServices()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notifier"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    // A name that is already connected yields that same connection until the destructor
    // disconnects it.
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address, name); }

    QTemporaryDir folder;
    QProcess daemon;
    QString address;
};

struct Shown {
    QString title;
    QString body;
};

TEST(DesktopNotifier, ANotificationReplacesTheOneShownUnderTheSameIdentifier)
{
    AppTest::application();
    // The whole test needs a real bus, so it is skipped rather than failed where dbus-daemon is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    BusWithoutServices bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection serviceConnection = bus.connect(QStringLiteral("service"));
    FakeNotificationService service;
    // ExportAllSlots makes Notify callable over the bus at the standard object path.
    ASSERT_TRUE(serviceConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                                 QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QList<Shown> fallback;
    QList<bool> outcomes;
    const auto record = [&outcomes](bool shown) { outcomes.append(shown); };
    // This fallback always succeeds, but with a service present it must never be called.
    DesktopNotifier notifier(
        [&](const QString& title, const QString& body) {
            fallback.append({title, body});
            return true;
        },
        bus.connect(QStringLiteral("notifier")));
    // Trace: this post gets id 41, the second "lowSpace" post asks to replace 41, and "other" asks
    // for 0 and gets 43.
    notifier.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Only 1 GB left."),
                  record);
    // The second post may only go out after the first reply arrives; the notifier learns the id to
    // replace only from that reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 1; }, 10000));
    // The answer (the id to replace later) arrives asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 1; }, 10000));
    notifier.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Only 0.5 GB left."),
                  record);
    notifier.post(QStringLiteral("other"), QStringLiteral("Other"), QStringLiteral("Text"), record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 3 && outcomes.size() == 3; }, 10000));

    // The application name and the desktop-entry hint come from the notifier itself, not from the
    // caller.
    EXPECT_EQ(service.calls[0].appName, "Pulvo");
    EXPECT_EQ(service.calls[0].replacesId, 0u);
    EXPECT_EQ(service.calls[0].summary, "Disk almost full");
    EXPECT_EQ(service.calls[0].body, "Only 1 GB left.");
    EXPECT_EQ(service.calls[0].hints.value("desktop-entry").toString(), "pulvo");
    EXPECT_EQ(service.calls[1].replacesId, 41u); // the first one's id
    EXPECT_EQ(service.calls[2].replacesId, 0u);  // another identifier shows a new one
    EXPECT_TRUE(fallback.isEmpty());
    EXPECT_EQ(outcomes, QList<bool>({true, true, true}));
}

// Without a service the fallback shows the text, and the outcome says
// whether it could: the model tries again later when it could not.
TEST(DesktopNotifier, WithoutAServiceTheFallbackShowsTheTextAndTellsWhetherItCould)
{
    AppTest::application();
    const bool daemon = !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    // Each case runs once with a fallback that succeeds and once with one that fails, and the
    // outcome must follow the fallback.
    for (const bool fallbackShows : {true, false}) {
        SCOPED_TRACE(fallbackShows ? "the fallback shows it" : "nothing shows it");
        QList<Shown> fallback;
        QList<bool> outcomes;
        const auto show = [&](const QString& title, const QString& body) {
            fallback.append({title, body});
            return fallbackShows;
        };
        const auto record = [&outcomes](bool shown) { outcomes.append(shown); };

        // No bus at all.
        DesktopNotifier unconnected(show, QDBusConnection::connectToBus(
                                              QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        // With no bus the fallback runs within post itself, which is why the checks below do not
        // wait.
        unconnected.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Body"),
                         record);
        ASSERT_EQ(fallback.size(), 1);
        EXPECT_EQ(fallback[0].title, "Disk almost full");
        EXPECT_EQ(fallback[0].body, "Body");
        EXPECT_EQ(outcomes, QList<bool>{fallbackShows});

        // A bus on which no notification daemon runs.
        if (!daemon)
            continue;
        // A fresh bus for each case, with no notification service owned on it.
        BusWithoutServices bus;
        ASSERT_FALSE(bus.address.isEmpty());
        DesktopNotifier lonely(show, bus.connect(QStringLiteral("notifier")));
        lonely.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Body"), record);
        // Here the failure arrives as an asynchronous reply, so the fallback and the outcome come
        // later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 15000));
        EXPECT_EQ(fallback.size(), 2);
        EXPECT_EQ(outcomes[1], fallbackShows);
    }
    // No fallback at all: nothing could show it.
    QList<bool> outcomes;
    // An empty fallback: post reports false at once.
    DesktopNotifier bare({}, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                           QStringLiteral("none")));
    bare.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Body"),
              [&outcomes](bool shown) { outcomes.append(shown); });
    EXPECT_EQ(outcomes, QList<bool>{false});
    // The checks above still ran; the skip only records that the bus without a service was not
    // tried.
    if (!daemon)
        GTEST_SKIP() << "no dbus-daemon for the bus without a notification service";
}

}

#include "DesktopNotifierTest.moc"
