#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "probes/SystemData.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Gives a bundle folder a text Info.plist with these keys, which is what the installer checks
// read.
void writeInfoPlist(const QString& bundle, const QList<QPair<QString, QString>>& entries)
{
    writeTextPlist(bundle + QStringLiteral("/Contents/Info.plist"), entries);
}

// A fake Time Machine utility: prints `listing` for "listlocalsnapshots /" and exits with `status`.
QString fakeTmutil(const ScratchDir& dir, const QByteArray& listing, int status = 0)
{
    // The listing lives in its own file and the script only cats it, so its exact bytes (leading
    // spaces, tabs, header line) reach the probe without shell quoting.
    writeText(dir(QStringLiteral("listing.txt")), listing);
    return writeScript(dir(QStringLiteral("bin/tmutil")),
                       "[ \"$1\" = listlocalsnapshots ] && [ \"$2\" = / ] || exit 64\n"
                       "cat '" + dir(QStringLiteral("listing.txt")).toUtf8() + "'\nexit " + QByteArray::number(status) + "\n");
}

// Snapshot names carry local wall-clock time, so expected dates are built in local time and
// compared after toUTC.
QDateTime local(int y, int m, int d, int hh, int mm, int ss)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::LocalTime);
}

}

TEST(SystemDataTest, SnapshotsBecomeOneItemWithCountAndDateRange)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    // One header line and two snapshot lines, the second padded with spaces and a tab: the probe
    // must skip the header and trim, giving a count of 2.
    const QString tmutil = fakeTmutil(dir, "Snapshots for disk /:\n"
                                           "com.apple.TimeMachine.2024-01-15-093000.local\n"
                                           "  com.apple.TimeMachine.2024-01-12-181500.local\t\n");

    const QList<Candidate> items = SystemData::snapshots(tmutil).items;
    ASSERT_EQ(items.size(), 1);
    const Candidate& item = items.first();
    EXPECT_EQ(item.name, "Local Time Machine snapshots (2)");
    EXPECT_TRUE(item.urls.isEmpty());
    // The item's date matches the later snapshot, which here is also the first line; the detail
    // spans from the earlier one to it.
    EXPECT_EQ(item.date, local(2024, 1, 15, 9, 30, 0).toUTC());
    EXPECT_TRUE(item.detail.startsWith("Disk copies Time Machine keeps until the next backup."));
    EXPECT_TRUE(item.detail.endsWith(" From " + Names::mediumDate(local(2024, 1, 12, 18, 15, 0)) + " to "
                                     + Names::mediumDate(local(2024, 1, 15, 9, 30, 0)) + "."))
        << item.detail.toStdString();
    EXPECT_EQ(item.id, "tmutil:snapshots");
    // Snapshots are not files: removal is a command to the same tmutil path, with no urls and an
    // unknown size.
    EXPECT_EQ(item.removal, Removal(RemovalKind::Command{tmutil, {"deletelocalsnapshots", "/"}}));
    EXPECT_TRUE(item.unknownSize);
    EXPECT_EQ(item.category, Category::system);
    EXPECT_EQ(item.safety, Safety::regenerable);
}

TEST(SystemDataTest, SnapshotsWithoutParsableDatesStillCount)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    // Names without a readable date are still counted; the item then has no date and the detail
    // lacks the range.
    const QString tmutil = fakeTmutil(dir, "com.apple.TimeMachine.backup-one.local\ncom.apple.TimeMachine.x.local\n");
    const QList<Candidate> items = SystemData::snapshots(tmutil).items;
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().name, "Local Time Machine snapshots (2)");
    EXPECT_FALSE(items.first().date.has_value());
    EXPECT_TRUE(items.first().detail.endsWith("not affected."));
}

TEST(SystemDataTest, NoSnapshotItemWhenTheListingGivesNone)
{
    ScratchDir dir;
    const QByteArray snapshot = "com.apple.TimeMachine.2024-01-15-093000.local\n";
    // A header alone, a nonzero exit status even with a snapshot line, a missing tool and a script
    // that is not executable each give no item.
    EXPECT_TRUE(SystemData::snapshots(fakeTmutil(dir, "Snapshots for disk /:\n")).items.isEmpty());
    EXPECT_TRUE(SystemData::snapshots(fakeTmutil(dir, snapshot, 1)).items.isEmpty());
    EXPECT_TRUE(SystemData::snapshots(dir(QStringLiteral("missing/tmutil"))).items.isEmpty());
    writeText(dir(QStringLiteral("plain")), "#!/bin/sh\necho " + snapshot);
    EXPECT_TRUE(SystemData::snapshots(dir(QStringLiteral("plain"))).items.isEmpty()); // not executable
}

TEST(SystemDataTest, SnapshotDate)
{
    // The part with two dashes and a six-digit time is read as year-month-day-hhmmss in local
    // time.
    EXPECT_EQ(SystemData::snapshotDate("com.apple.TimeMachine.2024-01-12-101530.local"), local(2024, 1, 12, 10, 15, 30).toUTC());
    // A 17-character part with two dashes is passed over; the next one decides.
    EXPECT_EQ(SystemData::snapshotDate("com.apple.TimeMachine.abcdefgh-ijk-lmno.2024-02-29-235959"),
              local(2024, 2, 29, 23, 59, 59).toUTC());
    // A month of 13 makes the name give no date rather than a wrapped one.
    EXPECT_EQ(SystemData::snapshotDate("com.apple.TimeMachine.2024-13-12-101530.local"), std::nullopt);
    EXPECT_EQ(SystemData::snapshotDate("com.apple.TimeMachine.local"), std::nullopt);
}

TEST(SystemDataTest, InstallerRecognition)
{
    ScratchDir dir;
    // Builds a bundle whose Info.plist holds only the identifier and returns its path.
    const auto app = [&](const QString& name, const QString& identifier) {
        writeInfoPlist(dir(name), {{"CFBundleIdentifier", identifier}});
        return dir(name);
    };
    // Both the English and the Italian folder prefix are accepted when the identifier is an
    // InstallAssistant one.
    EXPECT_TRUE(SystemData::isMacOSInstaller(app("Install macOS Sonoma.app", "com.apple.InstallAssistant.macOSSonoma")));
    EXPECT_TRUE(SystemData::isMacOSInstaller(app("Installa macOS Sonoma.app", "com.apple.InstallAssistant.macOSSonoma")));
    // The name alone is not enough: another identifier, an ".APP" suffix in other case, a name
    // without the prefix, a bundle with no Info.plist or no folder at all each fail.
    EXPECT_FALSE(SystemData::isMacOSInstaller(app("Install macOS Fake.app", "com.example.installer")));
    EXPECT_FALSE(SystemData::isMacOSInstaller(app("Install macOS Sonoma.APP", "com.apple.InstallAssistant.macOSSonoma")));
    EXPECT_FALSE(SystemData::isMacOSInstaller(app("Sonoma.app", "com.apple.InstallAssistant.macOSSonoma")));
    makeDir(dir("Install macOS Empty.app"));
    EXPECT_FALSE(SystemData::isMacOSInstaller(dir("Install macOS Empty.app")));
    EXPECT_FALSE(SystemData::isMacOSInstaller(dir("Install macOS Missing.app")));
}

TEST(SystemDataTest, InstallersThenUpdateFiles)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    const QString apps = dir("Applications");
    const QString homeApps = dir("home/Applications");
    const QString library = dir("home/Library");
    writeInfoPlist(apps + "/Install macOS Sonoma.app",
                   {{"CFBundleIdentifier", "com.apple.InstallAssistant.macOSSonoma"}, {"CFBundleShortVersionString", "14.2"}});
    writeInfoPlist(homeApps + "/Install macOS Ventura.app", {{"CFBundleIdentifier", "com.apple.InstallAssistant.macOSVentura"},
                                                             {"CFBundleShortVersionString", "13.0"},
                                                             {"DTPlatformVersion", "13.6"}});
    // Around the two installers: an ordinary application, a non-IPSW file in an update folder and
    // an IPSW outside the update folders, none of which may become items.
    writeInfoPlist(apps + "/Editor.app", {{"CFBundleIdentifier", "com.example.editor"}});
    writeFile(library + "/iTunes/iPhone Software Updates/Update.IPSW", 10);
    writeFile(library + "/iTunes/iPad Software Updates/notes.txt", 10);
    writeFile(library + "/iTunes/Stray.ipsw", 10);

    // Expected order: installers folder by folder as given, then the update files.
    const QList<Candidate> items = SystemData::installersAndUpdates({apps, homeApps}, library);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].name, "Install macOS Sonoma");
    EXPECT_EQ(items[0].detail, "macOS 14.2 installer. Download it again from the App Store or Settings › General › Software Update.");
    EXPECT_EQ(items[0].urls, QStringList{apps + "/Install macOS Sonoma.app"});
    EXPECT_TRUE(items[0].date.has_value());
    EXPECT_EQ(items[1].name, "Install macOS Ventura");
    // DTPlatformVersion, when present, wins over CFBundleShortVersionString: 13.6 is shown, not
    // 13.0.
    EXPECT_TRUE(items[1].detail.startsWith("macOS 13.6 installer."));
    // The ".IPSW" suffix in capitals is still taken as an update file.
    EXPECT_EQ(items[2].name, "Update.IPSW");
    EXPECT_EQ(items[2].urls, QStringList{library + "/iTunes/iPhone Software Updates/Update.IPSW"});
    EXPECT_EQ(items[2].detail, "iOS update downloaded by Finder. Downloaded again at the next update or restore.");
    EXPECT_FALSE(items[2].date.has_value());
    for (const Candidate& item : items) {
        EXPECT_EQ(item.category, Category::system);
        EXPECT_EQ(item.safety, Safety::regenerable);
    }
}

// A FIFO as an installer's Info.plist once hung the scan for good; a link to
// /dev/zero or a sparse file grew memory until it ended; a nested list
// overflowed the stack. An application whose Info.plist does not read is no
// installer.
TEST(SystemDataTest, AnInfoPlistThatIsNotWhatItSeemsMakesNoInstaller)
{
    // Each spoiled kind of file stands in for Info.plist; both the direct check and the whole
    // gathering must reject it.
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::propertyList)) {
        SCOPED_TRACE(spoiled.what);
        ScratchDir dir;
        const QString installer = dir("Applications/Install macOS Sonoma.app");
        makeDir(installer + "/Contents");
        spoiled.make(installer + "/Contents/Info.plist");
        EXPECT_FALSE(SystemData::isMacOSInstaller(installer));
        EXPECT_TRUE(SystemData::installersAndUpdates({dir("Applications")}, dir("Library")).isEmpty());
    }
}
