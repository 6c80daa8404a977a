// Showing an entry in the file manager: over D-Bus when a file manager
// answers, else by opening the folder that holds it, never the entry itself.
#include "WidgetTestSupport.h"
#include "app/AppTestSupport.h"
#include "fixtures/TestSupport.h"
#include "platform/gui/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

using AppTest::waitFor;

// Stands in for a file manager on the bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

class FileManagerTest : public ::testing::Test {
protected:
    FileManagerTest() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open"); }
    ~FileManagerTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    PrivateSessionBus bus; // before the application, which reads the address
    WidgetTestApp app;
    ScratchDir dir;
    OpenedUrls opened;
};

TEST_F(FileManagerTest, AFileManagerOnTheBusIsAskedToShowTheEntry)
{
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    writeFile(dir("folder/report #1.pdf"), 1000);
    FakeFileManager fake;
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-file-manager"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));

    FileManager::reveal(dir("folder/report #1.pdf"));
    ASSERT_TRUE(waitFor([&] { return !fake.shown.isEmpty(); }));
    EXPECT_EQ(fake.shown, QStringList{QUrl::fromLocalFile(dir("folder/report #1.pdf")).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(opened.urls.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}

TEST_F(FileManagerTest, WithoutAnAnswerTheFolderThatHoldsTheEntryIsOpened)
{
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    writeFile(dir("folder/run.sh"), 1000);
    FileManager::reveal(dir("folder/run.sh"));
    ASSERT_TRUE(waitFor([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir("folder"))});
}

TEST_F(FileManagerTest, AParentThatIsNoFolderIsNotOpened)
{
    FileManager::openParentFolder(dir("missing/entry"));
    FileManager::openParentFolder(QStringLiteral("relative/entry"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.urls.isEmpty());
}

}

#include "FileManagerTest.moc"
