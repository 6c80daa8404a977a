// Showing an entry in the file manager: over D-Bus when a file manager
// answers, else by opening the folder that holds it, never the entry itself.
#include "WidgetTestSupport.h"
#include "app/AppTestSupport.h"
#include "fixtures/TestSupport.h"
#include "model/NativePath.h"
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

// A name that is not UTF-8 is sent as its own bytes, percent-encoded, both to
// the file manager and in the fallback's address of the folder: the escape
// text the name shows as names nothing.
TEST_F(FileManagerTest, TheAddressCarriesTheNamesOwnBytes)
{
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FakeFileManager fake;
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-file-manager"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
    struct Case {
        QByteArray name;
        QByteArray encoded;
    };
    const Case cases[] = {
        {"caf\xe9.bin", "caf%E9.bin"},
        {"\xff\xfe.bin", "%FF%FE.bin"},
        {"caf\xc3\xa9 #1.bin", "caf%C3%A9%20%231.bin"},
    };
    for (const Case& c : cases) {
        const QString path = dir("folder/") + *NativePath::decode(c.name);
        writeFile(path, 1000);
        fake.shown.clear();
        FileManager::reveal(path);
        ASSERT_TRUE(waitFor([&] { return !fake.shown.isEmpty(); })) << c.encoded.constData();
        EXPECT_EQ(fake.shown, QStringList{QStringLiteral("file://") + dir("folder/") + QString::fromLatin1(c.encoded)});

        // The fallback opens the folder that holds the entry, by its bytes too.
        writeFile(dir("other/") + *NativePath::decode(c.name) + QStringLiteral("/entry"), 1000);
        opened.urls.clear();
        FileManager::openParentFolder(dir("other/") + *NativePath::decode(c.name) + QStringLiteral("/entry"));
        ASSERT_EQ(opened.urls.size(), 1) << c.encoded.constData();
        EXPECT_EQ(opened.urls.first().toEncoded(), "file://" + dir("other/").toUtf8() + c.encoded);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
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
