/*
 * Checks the static Scanner::scanXcode against folders laid out under a fixture home. The scan
 * runs in a fixed sequence of steps: derived-data module caches, per-platform device support
 * folders, archives, simulator and cache rows from a fixed table, then emulator disks. The tests
 * pin that order, the English and Italian texts, and the category and safety each step gives its
 * Candidates.
 */
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "scan/Scanner.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// SetUp resets English texts, because one test switches to Italian.
class ScannerXcode : public ::testing::Test {
protected:
    FixtureHome home;
    void SetUp() override { L10n::setItalianForTesting(false); }
};

}

TEST_F(ScannerXcode, NothingInAnEmptyHome)
{
    // No folder exists in a fresh home, so no step yields anything.
    EXPECT_TRUE(Scanner::scanXcode().isEmpty());
}

TEST_F(ScannerXcode, DeviceSupportFoldersPerPlatform)
{
    makeDir(home("Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62)/Symbols"));
    makeDir(home("Library/Developer/Xcode/iOS DeviceSupport/16.4 (20E247)"));
    writeFile(home("Library/Developer/Xcode/iOS DeviceSupport/stray.txt"), 10);
    makeDir(home("Library/Developer/Xcode/macOS DeviceSupport/14.2"));

    const QList<Candidate> items = Scanner::scanXcode();
    // stray.txt yields no item; only folders under a DeviceSupport folder are offered.
    ASSERT_EQ(items.size(), 3);
    // Platforms in their fixed order; entries of one platform as listed.
    EXPECT_EQ(QSet<QString>({items[0].name, items[1].name}),
              (QSet<QString>{QStringLiteral("iOS DeviceSupport – 17.2 (21C62)"), QStringLiteral("iOS DeviceSupport – 16.4 (20E247)")}));
    EXPECT_EQ(items[2].name, QStringLiteral("macOS DeviceSupport – 14.2"));
    EXPECT_EQ(items[2].urls, QStringList{home("Library/Developer/Xcode/macOS DeviceSupport/14.2")});
    EXPECT_EQ(items[2].detail, QStringLiteral("Debug symbols of a device. Xcode recreates them when you connect it again."));
    for (const Candidate& c : items) {
        EXPECT_EQ(c.category, Category::developerTools);
        EXPECT_EQ(c.safety, Safety::regenerable);
        EXPECT_FALSE(c.contentsOnly);
        // These items are offered with no size, id or date.
        EXPECT_FALSE(c.knownSize || c.minSize || c.id || c.date);
    }
}

TEST_F(ScannerXcode, FixedRowsInTableOrderWithTheirTexts)
{
    // Created in reverse order: the result follows the table, not the disk.
    makeDir(home("Library/Caches/com.apple.dt.xcodebuild"));
    makeDir(home("Library/Caches/com.apple.dt.Xcode"));
    makeDir(home("Library/Developer/XCPGDevices"));
    writeFile(home("Library/Developer/Xcode/iOS Device Logs"), 10); // any kind of item counts
    makeDir(home("Library/Developer/CoreSimulator/Caches"));

    const QList<Candidate> items = Scanner::scanXcode();
    // Names are compared before the count is asserted, so a wrong count still prints what was
    // found.
    EXPECT_EQ(names(items),
              (QStringList{QStringLiteral("Simulators – caches"), QStringLiteral("Xcode – device logs"),
                           QStringLiteral("Xcode – Playground devices"), QStringLiteral("Xcode – cache"),
                           QStringLiteral("xcodebuild – cache")}));
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].detail, QStringLiteral("Rebuilt automatically."));
    EXPECT_EQ(items[1].detail, QStringLiteral("Logs collected from connected devices."));
    EXPECT_EQ(items[2].detail, QStringLiteral("Simulators used by Playgrounds. Rebuilt automatically."));
    EXPECT_EQ(items[3].detail, QStringLiteral("Xcode cache. Rebuilt automatically (quit Xcode first)."));
    EXPECT_EQ(items[4].urls, QStringList{home("Library/Caches/com.apple.dt.xcodebuild")});

    L10n::setItalianForTesting(true);
    const QList<Candidate> italian = Scanner::scanXcode();
    ASSERT_EQ(italian.size(), 5);
    EXPECT_EQ(italian[0].detail, QStringLiteral("Si ricrea."));
    EXPECT_EQ(italian[2].name, QStringLiteral("Xcode – dispositivi dei Playground"));
    EXPECT_EQ(italian[2].detail, QStringLiteral("Simulatori usati dai Playground. Si ricrea."));
    EXPECT_EQ(italian[4].name, QStringLiteral("xcodebuild – cache"));
}

TEST_F(ScannerXcode, AndroidEmulatorsWithTheirIniFiles)
{
    // Pixel_7 has a matching .ini that joins its item. Tablet has none, and notes.txt matches no
    // .avd folder.
    makeDir(home(".android/avd/Pixel_7.avd"));
    writeText(home(".android/avd/Pixel_7.ini"), "path=x\n");
    makeDir(home(".android/avd/Tablet.avd"));
    writeText(home(".android/avd/notes.txt"), "x");

    const QList<Candidate> items = Scanner::scanXcode();
    ASSERT_EQ(items.size(), 2);
    for (const Candidate& c : items) {
        // Emulator disks are marked review, since deleting one loses the data installed in it.
        EXPECT_EQ(c.safety, Safety::review);
        EXPECT_EQ(c.detail, QStringLiteral("Emulator disk: you lose the apps and data installed in it."));
        if (c.name == QStringLiteral("Android emulator – Pixel_7"))
            EXPECT_EQ(c.urls, (QStringList{home(".android/avd/Pixel_7.avd"), home(".android/avd/Pixel_7.ini")}));
        else if (c.name == QStringLiteral("Android emulator – Tablet"))
            EXPECT_EQ(c.urls, QStringList{home(".android/avd/Tablet.avd")});
        else
            ADD_FAILURE() << c.name.toStdString();
    }
}

TEST_F(ScannerXcode, StepsComeInTheirOrder)
{
    makeDir(home(".android/avd/Pixel.avd"));
    makeDir(home("Library/Developer/CoreSimulator/Temp"));
    makeDir(home("Library/Developer/Xcode/Archives/2024-03-05/App.xcarchive"));
    makeDir(home("Library/Developer/Xcode/tvOS DeviceSupport/17.0"));
    makeDir(home("Library/Developer/Xcode/DerivedData/ModuleCache.noindex"));
    // Each step adds its items in turn, so one item per step shows the fixed order.
    EXPECT_EQ(names(Scanner::scanXcode()),
              (QStringList{QStringLiteral("DerivedData › module caches"), QStringLiteral("tvOS DeviceSupport – 17.0"),
                           QStringLiteral("Archive › App"), QStringLiteral("Simulators – temporary files"),
                           QStringLiteral("Android emulator – Pixel")}));
}
