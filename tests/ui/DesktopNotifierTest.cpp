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
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
};

// A session bus of the test's own, ended with the test, on which no service
// can be started on demand; reached only through named connections.
class BusWithoutServices {
public:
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
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~BusWithoutServices()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notifier"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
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
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    BusWithoutServices bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection serviceConnection = bus.connect(QStringLiteral("service"));
    FakeNotificationService service;
    ASSERT_TRUE(serviceConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                                 QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QList<Shown> fallback;
    DesktopNotifier notifier([&](const QString& title, const QString& body) { fallback.append({title, body}); },
                             bus.connect(QStringLiteral("notifier")));
    notifier.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Only 1 GB left."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 1; }, 10000));
    // The answer (the id to replace later) arrives asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }, 10000));
    notifier.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Only 0.5 GB left."));
    notifier.post(QStringLiteral("other"), QStringLiteral("Other"), QStringLiteral("Text"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 3; }, 10000));

    EXPECT_EQ(service.calls[0].appName, "Pulvo");
    EXPECT_EQ(service.calls[0].replacesId, 0u);
    EXPECT_EQ(service.calls[0].summary, "Disk almost full");
    EXPECT_EQ(service.calls[0].body, "Only 1 GB left.");
    EXPECT_EQ(service.calls[0].hints.value("desktop-entry").toString(), "pulvo");
    EXPECT_EQ(service.calls[1].replacesId, 41u); // the first one's id
    EXPECT_EQ(service.calls[2].replacesId, 0u);  // another identifier shows a new one
    EXPECT_TRUE(fallback.isEmpty());
}

TEST(DesktopNotifier, WithoutAServiceTheFallbackShowsTheText)
{
    AppTest::application();
    QList<Shown> fallback;
    const auto record = [&](const QString& title, const QString& body) { fallback.append({title, body}); };

    // No bus at all.
    DesktopNotifier unconnected(record, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                      QStringLiteral("none")));
    unconnected.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Body"));
    ASSERT_EQ(fallback.size(), 1);
    EXPECT_EQ(fallback[0].title, "Disk almost full");
    EXPECT_EQ(fallback[0].body, "Body");

    // A bus on which no notification daemon runs.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    BusWithoutServices bus;
    ASSERT_FALSE(bus.address.isEmpty());
    DesktopNotifier lonely(record, bus.connect(QStringLiteral("notifier")));
    lonely.post(QStringLiteral("lowSpace"), QStringLiteral("Disk almost full"), QStringLiteral("Body"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fallback.size() == 2; }, 15000));
}

}

#include "DesktopNotifierTest.moc"
