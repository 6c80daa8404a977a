// The tray icon as a desktop's tray sees it: a StatusNotifierItem on the
// session bus, read by a real D-Bus client (gdbus), under a real X server.
#include "SheetTestSupport.h"
#include "ui/shell/PulvoApp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QSystemTrayIcon>

namespace {

using AppTest::waitFor;

// An X server of its own for the test (the tray needs a platform that has
// one), set as the display before the application is made.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        process.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x800x24")});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(10000))
            return;
        const QByteArray number = process.readLine().trimmed();
        if (number.isEmpty())
            return;
        display = QStringLiteral(":") + QString::fromLatin1(number);
        qputenv("DISPLAY", display.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~PrivateDisplay()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QProcess process;
    QString display;
};

// Stands in for the desktop's tray: the watcher that items register with. It
// answers on a thread of its own, as the application asks it questions while
// its own thread waits for the answer.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        const QMutexLocker lock(&mutex_);
        return items_;
    }
public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        const QMutexLocker lock(&mutex_);
        items_ << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList items_;
};

struct DisplayAndBus {
    PrivateDisplay display;
    PrivateSessionBus bus;
};

class TrayItemTest : public DisplayAndBus, public SheetTest {
protected:
    ~TrayItemTest() override
    {
        if (app_)
            app_->shutDown();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-watcher"));
    }

    // A property of the item as gdbus prints it; the call runs beside the
    // event loop, which the item needs to answer.
    static QString property(const QString& service, const QString& name)
    {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), service,
                     QStringLiteral("--object-path"), QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                     QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.kde.StatusNotifierItem"),
                     name});
        if (!waitFor([&gdbus] { return gdbus.state() == QProcess::NotRunning; }))
            gdbus.kill();
        return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<PulvoApp> app_;
};

// The desktop names the item after the application, "Pulvo" as the user
// knows it, and its tooltip begins with that name before the free space.
TEST_F(TrayItemTest, TheTrayItemAndItsTooltipAreTitledWithTheApplicationsName)
{
    if (display.display.isEmpty() || bus.address.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
        GTEST_SKIP() << "needs Xvfb, dbus-daemon and gdbus";
    // Made and handed over before its thread starts, so that the thread's
    // start orders everything the watcher holds before its first answer.
    QThread answering;
    FakeWatcher watcher;
    watcher.moveToThread(&answering);
    answering.start();
    const auto stop = qScopeGuard([&answering] {
        answering.quit();
        answering.wait();
    });
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("tray-watcher"));
    ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));

    app_ = std::make_unique<PulvoApp>();
    app_->start(fakes.services());
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); }));
    const QString item = watcher.items().first();

    EXPECT_EQ(property(item, QStringLiteral("Title")).toStdString(), "(<'Pulvo'>,)");
    // (icon name, icon pixmaps, title, text): the name, then the free space.
    const QString toolTip = property(item, QStringLiteral("ToolTip"));
    EXPECT_TRUE(toolTip.contains(QStringLiteral("'Pulvo\\n500 GB free of 1 TB'"))) << toolTip.toStdString();
}

}

#include "TrayItemTest.moc"
