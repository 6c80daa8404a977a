/*
 * Tests Android::versionPrecedes and Android::scan, which turns an SDK folder and an emulator
 * (AVD) folder into Candidate items. SDKFixture builds a scratch SDK with three platforms, three
 * build-tools versions, one sources folder, one NDK and two system images. Each test then adds
 * emulator configurations, spoiled files or links, and checks which items scan returns, in what
 * order, and with which names, safety and detail texts. Tests that compare texts first switch
 * Italian off, because the expected strings are English.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "probes/Android.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// sdk and avd must stay declared after dir. Members are initialised in declaration order, and both
// call dir.
struct SDKFixture {
    ScratchDir dir;
    QString sdk = dir("sdk");
    QString avd = dir("avd");

    SDKFixture()
    {
        // Versions are created out of numeric order, so the tests can show that scan orders them
        // by number rather than by listing or text.
        for (const char* version : {"android-9", "android-34", "android-10"})
            makeDir(FS::appending(sdk, QStringLiteral("platforms/") + version));
        // If this file counted as a version, android-99 would be the newest and android-34 would
        // be offered as older. The expected lists show it does not.
        writeFile(sdk + "/platforms/android-99", 10); // a file is no version
        for (const char* version : {"34.0.0", "30.0.3", "33.0.2"})
            makeDir(FS::appending(sdk, QStringLiteral("build-tools/") + version));
        // The one sources folder and the one NDK are still offered. Unlike platforms and
        // build-tools, no newest one is kept back from these.
        makeDir(sdk + "/sources/android-34");
        makeDir(sdk + "/ndk/26.1.10909125");
        // The first test's emulator uses the android-34 image, so the android-33 image stays
        // unused there.
        makeDir(sdk + "/system-images/android-34/google_apis/arm64-v8a");
        makeDir(sdk + "/system-images/android-33/default/x86_64");
        // A file at the level of the ABI folders must not become an image item.
        writeFile(sdk + "/system-images/android-33/default/readme.txt", 10);
    }

    // Finds the item whose only URL is this path under the SDK. If there is none, it records a
    // failure and returns an empty Candidate, so the caller's later checks fail instead of reading
    // past the list.
    Candidate image(const QList<Candidate>& items, const QString& relative) const
    {
        for (const Candidate& item : items)
            if (item.urls == QStringList{FS::appending(sdk, relative)})
                return item;
        ADD_FAILURE() << "no item for " << relative.toStdString();
        return {};
    }
};

}

// Numeric parts are compared as numbers: 9 precedes 10, and 30.0.3 precedes 30.0.10, where plain
// text order would say the opposite. A version with a suffix such as -rc1 comes after the same
// version without it, and equal versions do not precede each other.
TEST(AndroidTest, VersionOrderIsNumeric)
{
    EXPECT_TRUE(Android::versionPrecedes("android-9", "android-10"));
    EXPECT_FALSE(Android::versionPrecedes("android-10", "android-9"));
    EXPECT_TRUE(Android::versionPrecedes("33.0.2", "34.0.0"));
    EXPECT_TRUE(Android::versionPrecedes("30.0.3", "30.0.10"));
    EXPECT_TRUE(Android::versionPrecedes("34.0.0", "34.0.0-rc1"));
    EXPECT_FALSE(Android::versionPrecedes("34.0.0", "34.0.0"));
}

TEST(AndroidTest, OlderVersionsAllSourcesAndNDKsThenImages)
{
    L10n::setItalianForTesting(false);
    SDKFixture fixture;
    // The config uses CR LF line ends, spaces around the equals sign and a trailing slash on the
    // image path. The image must still be matched as in use.
    writeText(fixture.avd + "/Pixel_7.avd/config.ini",
              "hw.ramSize=2048\r\nimage.sysdir.1 = system-images/android-34/google_apis/arm64-v8a/\r\nhw.lcd=1\r\n");

    // The newest platform (android-34) and the newest build-tools (34.0.0) are kept back. That
    // leaves 2 platforms, 2 build-tools, 1 sources, 1 NDK and 2 images: the 8 items.
    const QList<Candidate> items = Android::scan(fixture.sdk, fixture.avd);
    const QStringList found = names(items);
    EXPECT_EQ(found.mid(0, 6), QStringList({"Android SDK – platform android-9", "Android SDK – platform android-10",
                                             "Android SDK – build-tools 30.0.3", "Android SDK – build-tools 33.0.2",
                                             "Android SDK – sources android-34", "Android NDK 26.1.10909125"}));
    // Older platforms and the NDK are review; older build-tools and sources are regenerable.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0].safety, Safety::review);
    EXPECT_EQ(items[2].safety, Safety::regenerable);
    EXPECT_EQ(items[2].detail, "Older build-tools version. Gradle downloads it again if needed.");
    EXPECT_EQ(items[4].safety, Safety::regenerable);
    EXPECT_EQ(items[5].safety, Safety::review);
    for (const Candidate& item : items)
        EXPECT_EQ(item.category, Category::developerTools);

    // Line ends with a carriage return must not hide the image in use.
    const Candidate used = fixture.image(items, "system-images/android-34/google_apis/arm64-v8a");
    EXPECT_EQ(used.name, "Android – android-34 google_apis arm64-v8a");
    EXPECT_EQ(used.safety, Safety::review);
    EXPECT_EQ(used.detail, "System image used by: Pixel_7. They won't start without it.");
    const Candidate unused = fixture.image(items, "system-images/android-33/default/x86_64");
    EXPECT_EQ(unused.safety, Safety::regenerable);
    EXPECT_EQ(unused.detail, "Emulator system image not used by any emulator. Downloadable again from Android Studio.");
}

// With one version each, nothing is offered for platforms or build-tools. With no AVD folder, the
// only item is the image, and it is regenerable because no emulator is found to use it.
TEST(AndroidTest, SingleVersionsOfferNothingAndWithoutEmulatorsEveryImageIsRegenerable)
{
    ScratchDir dir;
    const QString sdk = dir("sdk");
    makeDir(sdk + "/platforms/android-34");
    makeDir(sdk + "/build-tools/34.0.0");
    makeDir(sdk + "/system-images/android-34/google_apis/arm64-v8a");
    const QList<Candidate> items = Android::scan(sdk, dir("no-avd"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().safety, Safety::regenerable);
}

TEST(AndroidTest, EveryEmulatorUsingAnImageIsNamedInListingOrder)
{
    L10n::setItalianForTesting(false);
    SDKFixture fixture;
    const QByteArray config = "image.sysdir.1=system-images/android-33/default/x86_64/\n";
    writeText(fixture.avd + "/Tablet.avd/config.ini", config);
    // Phone's first line, indented with a tab, names another image, and its second line names the
    // shared one, so Phone still counts as a user.
    writeText(fixture.avd + "/Phone.avd/config.ini", "\timage.sysdir.1=elsewhere\n" + config);
    // Neither this .ini beside the folders nor Broken.avd, which has no config, may appear among
    // the users.
    writeText(fixture.avd + "/Other.ini", config); // not an emulator folder
    makeDir(fixture.avd + "/Broken.avd");           // no configuration

    // The expected names follow FS::contents' listing order, which the joined detail text has to
    // match.
    QStringList expected;
    for (const QString& entry : FS::contents(fixture.avd, false))
        if (entry.endsWith(".avd") && !entry.endsWith("Broken.avd"))
            expected.append(FS::lastComponent(entry).chopped(4));

    const Candidate image = fixture.image(Android::scan(fixture.sdk, fixture.avd), "system-images/android-33/default/x86_64");
    EXPECT_EQ(image.safety, Safety::review);
    EXPECT_EQ(image.detail, "System image used by: " + expected.join(", ") + ". They won't start without it.");
}

// A FIFO as an emulator's configuration once hung the scan for good; a link to
// /dev/zero or a sparse file grew memory until it ended. Each counts as an
// empty configuration, and the other emulator still counts.
TEST(AndroidTest, ConfigurationsThatAreNotWhatTheySeemCountAsEmpty)
{
    L10n::setItalianForTesting(false);
    // Each round builds a fresh fixture, so one spoiled file cannot affect the next round.
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::text)) {
        SCOPED_TRACE(spoiled.what);
        SDKFixture fixture;
        makeDir(fixture.avd + "/Spoiled.avd");
        spoiled.make(fixture.avd + "/Spoiled.avd/config.ini");
        writeText(fixture.avd + "/Pixel_7.avd/config.ini", "image.sysdir.1=system-images/android-34/google_apis/arm64-v8a/\n");

        const QList<Candidate> items = Android::scan(fixture.sdk, fixture.avd);
        // The spoiled emulator adds no user, so Pixel_7 alone is named, and the android-33 image
        // stays unused.
        EXPECT_EQ(fixture.image(items, "system-images/android-34/google_apis/arm64-v8a").detail,
                  "System image used by: Pixel_7. They won't start without it.");
        EXPECT_EQ(fixture.image(items, "system-images/android-33/default/x86_64").safety, Safety::regenerable);
    }
}

// A link out of the SDK once offered 42 system folders below /usr as 9 GB of
// regenerable system images. Below the SDK a link that leads out is passed
// over at every level, and is not the newest version either; the SDK itself
// may be a link, as it often is.
TEST(AndroidTest, LinksOutOfTheSDKArePassedOverAndTheSDKMayBeALink)
{
    L10n::setItalianForTesting(false);
    SDKFixture fixture;
    ScratchDir elsewhere;
    makeDir(elsewhere("default/x86_64"));
    makeDir(elsewhere("android-35"));
    // These links leave the SDK at the image-version level, the image-variant level, the platform
    // level and the NDK level. None of them appears in the expected list.
    makeSymlink(fixture.sdk + "/system-images/android-99", "/usr");
    makeSymlink(fixture.sdk + "/system-images/android-98", elsewhere.path());
    makeSymlink(fixture.sdk + "/system-images/android-33/elsewhere", elsewhere("default"));
    makeSymlink(fixture.sdk + "/platforms/android-35", elsewhere("android-35")); // would be the newest
    makeSymlink(fixture.sdk + "/ndk/27.0.0", "/usr");
    QStringList expected{"Android SDK – platform android-9",      "Android SDK – platform android-10",
                               "Android SDK – build-tools 30.0.3",      "Android SDK – build-tools 33.0.2",
                               "Android SDK – sources android-34",      "Android NDK 26.1.10909125",
                               "Android – android-34 google_apis arm64-v8a", "Android – android-33 default x86_64"};
    // Both sides are sorted because only which names appear matters here, not the order scan gives
    // them in.
    expected.sort();

    EXPECT_EQ(sortedNames(Android::scan(fixture.sdk, fixture.avd)), expected);
    // Scanning through a link to the SDK gives the same items, and each URL keeps the linked path
    // as its prefix, not the link's target.
    const QString linkedSDK = fixture.dir("linked-sdk");
    makeSymlink(linkedSDK, fixture.sdk);
    const QList<Candidate> throughLink = Android::scan(linkedSDK, fixture.avd);
    EXPECT_EQ(sortedNames(throughLink), expected);
    for (const Candidate& item : throughLink)
        EXPECT_TRUE(item.urls.value(0).startsWith(linkedSDK + '/')) << item.urls.value(0).toStdString();
}
