/*
 * Drives DevTools::simulatorItems against a shell script standing in for the simulator tool, which
 * prints one of two JSON listings, devices and runtimes, from scratch files. The tests check which
 * simulators and runtimes become removal candidates, and with what names, sizes, dates and delete
 * commands. SimulatorFixture builds the script, both listings and a Devices folder in which only
 * some udids have data. Each test then calls simulatorItems with the script path and that folder.
 * Later tests check the helpers runJSON, runtimeDisplayName and parseJSONDate on their own.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/ItemGroup.h"
#include "model/L10n.h"
#include "probes/DevTools.h"
#include "scan/Scanner.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// UUID-shaped identifiers named for their role in devicesJSON: a shut-down device with no boot
// date, one with a boot date, a booted one, one whose data folder the fixture never creates, and
// three unavailable ones.
const QString neverBooted = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString bootedBefore = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString running = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString noFolder = QStringLiteral("44444444-4444-4444-8444-444444444444");
const QStringList gone = {QStringLiteral("55555555-5555-4555-8555-555555555551"),
                          QStringLiteral("55555555-5555-4555-8555-555555555552"),
                          QStringLiteral("55555555-5555-4555-8555-555555555553")};

// In the first group, the first two entries each become a row. The entries whose udid is a path,
// the word all or an option are never offered, yet all three still count as users of their
// runtime; the entry without a udid does not count. The booted Watch is skipped, and the TV has no
// data folder, so it gets no row. The three unavailable devices merge into one row.
const QByteArray devicesJSON = R"({
  "devices" : {
    "com.apple.CoreSimulator.SimRuntime.iOS-17-2" : [
      { "udid" : "11111111-1111-4111-8111-111111111111", "isAvailable" : true, "state" : "Shutdown", "name" : "iPhone 15" },
      { "udid" : "22222222-2222-4222-8222-222222222222", "isAvailable" : true, "state" : "Shutdown", "name" : "iPad Air",
        "lastBootedAt" : "2024-01-10T10:00:00Z" },
      { "udid" : "../../..", "isAvailable" : true, "state" : "Shutdown", "name" : "Escape" },
      { "udid" : "all", "isAvailable" : false, "state" : "Shutdown", "name" : "Everything" },
      { "udid" : "-h", "isAvailable" : true, "state" : "Shutdown", "name" : "Option" },
      { "isAvailable" : true, "name" : "No identifier" }
    ],
    "com.apple.CoreSimulator.SimRuntime.watchOS-10-0" : [
      { "udid" : "33333333-3333-4333-8333-333333333333", "isAvailable" : true, "state" : "Booted", "name" : "Watch" }
    ],
    "com.apple.CoreSimulator.SimRuntime.tvOS-17-0" : [
      { "udid" : "44444444-4444-4444-8444-444444444444", "isAvailable" : true, "state" : "Shutdown", "name" : "TV" }
    ],
    "com.apple.CoreSimulator.SimRuntime.iOS-15-0" : [
      { "udid" : "55555555-5555-4555-8555-555555555551", "isAvailable" : false, "state" : "Shutdown", "name" : "Old 1" },
      { "udid" : "55555555-5555-4555-8555-555555555552", "isAvailable" : false, "state" : "Shutdown", "name" : "Old 2" },
      { "udid" : "55555555-5555-4555-8555-555555555553", "isAvailable" : false, "state" : "Shutdown", "name" : "Old 3" }
    ]
  }
})";

// Runtime listing keyed by arbitrary text. Entries 1 to 3 are offered: a missing deletable key is
// taken as deletable, and an empty runtimeIdentifier drops the OS name. Entry 4 is not deletable,
// entry 5 has size 0, x1 and x2 have non-UUID identifiers and x3 is not an object, so none of
// those five appear.
const QByteArray runtimesJSON = R"({
  "AAAAAAAA-0000-4000-8000-000000000001" : {
    "identifier" : "AAAAAAAA-0000-4000-8000-000000000001", "deletable" : true, "sizeBytes" : 7300000000,
    "runtimeIdentifier" : "com.apple.CoreSimulator.SimRuntime.iOS-17-2", "version" : "17.2", "build" : "21C62",
    "lastUsedAt" : "2024-01-10T10:00:00.250Z"
  },
  "AAAAAAAA-0000-4000-8000-000000000002" : {
    "identifier" : "AAAAAAAA-0000-4000-8000-000000000002", "sizeBytes" : 5000000000,
    "runtimeIdentifier" : "com.apple.CoreSimulator.SimRuntime.tvOS-17-0", "version" : "17.0"
  },
  "AAAAAAAA-0000-4000-8000-000000000003" : {
    "identifier" : "AAAAAAAA-0000-4000-8000-000000000003", "sizeBytes" : 6000000000, "runtimeIdentifier" : "",
    "version" : "17.2", "build" : "21C62"
  },
  "AAAAAAAA-0000-4000-8000-000000000004" : {
    "identifier" : "AAAAAAAA-0000-4000-8000-000000000004", "deletable" : false, "sizeBytes" : 6000000000, "version" : "16.0"
  },
  "AAAAAAAA-0000-4000-8000-000000000005" : {
    "identifier" : "AAAAAAAA-0000-4000-8000-000000000005", "deletable" : true, "sizeBytes" : 0, "version" : "16.1"
  },
  "x1" : { "identifier" : "all", "deletable" : true, "sizeBytes" : 1000, "version" : "9.9" },
  "x2" : { "identifier" : "--notUsedSinceDays", "deletable" : true, "sizeBytes" : 1000, "version" : "9.8" },
  "x3" : "not an object"
})";

// A fake simulator tool printing the two listings; a listing left empty makes its command fail.
struct SimulatorFixture {
    ScratchDir dir;
    // Passed as the devices folder to simulatorItems; each offered simulator's url is its udid
    // folder directly under this path.
    QString devices = dir("Devices");
    // Path of the generated script, used both as the tool to run and as the exe expected in every
    // command.
    QString xcrun;

    explicit SimulatorFixture(const QByteArray& deviceList = devicesJSON, const QByteArray& runtimeList = runtimesJSON)
    {
        // An empty listing makes the script exit 1 instead of printing, which is how
        // TheTwoListingsFailIndependently makes one command fail.
        writeText(dir("devices.json"), deviceList);
        writeText(dir("runtimes.json"), runtimeList);
        // The script answers only the two exact argument strings and exits 64 for anything else,
        // so a call with other arguments or another order shows up as a failed run.
        xcrun = writeScript(dir("bin/xcrun"),
                            "case \"$*\" in\n"
                            "'simctl list devices -j') f='" + dir("devices.json").toUtf8() + "' ;;\n"
                            "'simctl runtime list -j') f='" + dir("runtimes.json").toUtf8() + "' ;;\n"
                            "*) exit 64 ;;\n"
                            "esac\n"
                            "[ -s \"$f\" ] || exit 1\n"
                            "cat \"$f\"\n");
        // noFolder is not in this list, so the TV device has no folder and is not offered, though
        // it still counts toward its runtime. Each folder gets a 4096-byte file, so sizes are
        // non-zero.
        for (const QString& udid : QStringList{neverBooted, bootedBefore, running} + gone)
            writeFile(FS::appending(devices, udid + "/data/file"), 4096);
        // Folders named like two of the non-UUID udids do exist, so their rejection can come only
        // from the shape of the identifier, not from a missing folder.
        makeDir(FS::appending(devices, "all"));
        makeDir(FS::appending(devices, "-h"));
    }
};

// std::get throws std::bad_variant_access when the removal is not a command, so calling this on an
// item fails the test unless that item is deleted through the tool.
RemovalKind::Command command(const Candidate& item)
{
    return std::get<RemovalKind::Command>(item.removal);
}

}

TEST(SimulatorsTest, OffersStoppedSimulatorsUnavailableOnesAndRuntimes)
{
    // Forces the English texts so the exact name and detail strings below match.
    L10n::setItalianForTesting(false);
    SimulatorFixture fixture;
    const QList<Candidate> items = DevTools::simulatorItems(fixture.xcrun, fixture.devices).items;

    // Expected order: devices in listing order, then the merged unavailable row, then runtimes in
    // the listing's key order. A missing id shows as ? so it fails visibly.
    QStringList ids;
    for (const Candidate& item : items)
        ids.append(item.id.value_or("?"));
    EXPECT_EQ(ids, QStringList({"sim:" + neverBooted, "sim:" + bootedBefore, "sim:unavailable",
                                "runtime:AAAAAAAA-0000-4000-8000-000000000001", "runtime:AAAAAAAA-0000-4000-8000-000000000002",
                                "runtime:AAAAAAAA-0000-4000-8000-000000000003"}));
    ASSERT_EQ(items.size(), 6);

    const Candidate& fresh = items[0];
    EXPECT_EQ(fresh.name, "Simulator › iPhone 15 (iOS 17.2)");
    EXPECT_EQ(fresh.urls, QStringList{FS::appending(fixture.devices, neverBooted)});
    // Shut down with no boot date gives regenerable; the next device, which has a boot date, gets
    // review and carries that date.
    EXPECT_EQ(fresh.safety, Safety::regenerable);
    EXPECT_EQ(fresh.detail, "Apps and data installed in the simulator. Never booted. Xcode can recreate it empty "
                            "(Window › Devices and Simulators).");
    // A missing size reads as 0 and fails. GE rather than EQ leaves room for whatever the file
    // system adds beyond the 4096-byte file.
    EXPECT_GE(fresh.knownSize.value_or(0), 4096);
    EXPECT_FALSE(fresh.date.has_value());
    EXPECT_EQ(command(fresh).exe, fixture.xcrun);
    EXPECT_EQ(command(fresh).args, QStringList({"simctl", "delete", neverBooted}));

    const Candidate& used = items[1];
    EXPECT_EQ(used.safety, Safety::review);
    EXPECT_EQ(used.date, QDateTime(QDate(2024, 1, 10), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(used.detail.contains("Last booted ")) << used.detail.toStdString();

    const Candidate& unavailable = items[2];
    // One row covers all three unavailable devices. Each folder is a url, a single command deletes
    // them by the word unavailable, and no size is known in advance.
    EXPECT_EQ(unavailable.urls.size(), 3);
    EXPECT_TRUE(unavailable.detail.startsWith("3 simulators for versions you no longer have installed"));
    EXPECT_EQ(command(unavailable).args, QStringList({"simctl", "delete", "unavailable"}));
    EXPECT_FALSE(unavailable.knownSize.has_value());

    const Candidate& ios = items[3];
    EXPECT_EQ(ios.name, "Runtime iOS 17.2 (21C62)");
    // Runtimes have no folder in the devices tree, so they carry no urls and take their size from
    // sizeBytes.
    EXPECT_TRUE(ios.urls.isEmpty());
    EXPECT_EQ(ios.knownSize, 7300000000LL);
    EXPECT_EQ(ios.date, QDateTime(QDate(2024, 1, 10), QTime(10, 0, 0, 250), Qt::UTC)); // fractional seconds
    // Every listed device with a "udid" text counts, also those never offered; the one without does not.
    EXPECT_TRUE(ios.detail.endsWith(" 5 simulators use it and won't start anymore.")) << ios.detail.toStdString();
    EXPECT_EQ(command(ios).args, QStringList({"simctl", "runtime", "delete", "AAAAAAAA-0000-4000-8000-000000000001"}));

    // The device without a data folder still counts for its runtime.
    EXPECT_TRUE(items[4].detail.endsWith(" 1 simulator uses it and won't start anymore.")) << items[4].detail.toStdString();
    // The third runtime's empty runtimeIdentifier leaves only version and build in the name, and
    // its detail carries no sentence about simulators using it.
    EXPECT_EQ(items[5].name, "Runtime 17.2 (21C62)");
    EXPECT_EQ(items[5].detail, "System used by simulators. Download it again from Xcode › Settings › Components.");
    for (const Candidate& item : items)
        EXPECT_EQ(item.category, Category::developerTools);
}

// A simulator tool that lies: a runtime of a size no disk holds is passed
// over like one whose size cannot be read, a simulator or a runtime listed
// twice gives one row (two rows with one id would be ticked together), and a
// name holding a newline, a NUL and a direction override shows escaped once
// it is an item, on one line. The group then adds up to a sane total.
TEST(SimulatorsTest, ALyingToolGivesOneRowPerIdentifierAndSaneFigures)
{
    L10n::setItalianForTesting(false);
    // The neverBooted udid is listed under two runtimes, and the expected name with iOS 17.2 shows
    // the row takes the first listing. The unavailable udid, listed twice, adds one url, not two.
    const QByteArray devices = R"({ "devices" : {
      "com.apple.CoreSimulator.SimRuntime.iOS-17-2" : [
        { "udid" : "11111111-1111-4111-8111-111111111111", "state" : "Shutdown", "name" : "iPhone\n\u0000\u202e 15" }
      ],
      "com.apple.CoreSimulator.SimRuntime.iOS-18-0" : [
        { "udid" : "11111111-1111-4111-8111-111111111111", "state" : "Shutdown", "name" : "The same, again" },
        { "udid" : "55555555-5555-4555-8555-555555555551", "isAvailable" : false },
        { "udid" : "55555555-5555-4555-8555-555555555551", "isAvailable" : false }
      ]
    } })";
    struct Runtime {
        const char* what;
        const char* identifier;
        const char* sizeBytes; // as the tool prints it
        bool offered;
    };
    // The size limit is a petabyte inclusive: exactly 1000000000000000 is offered, while one byte
    // more, 9.2e18 written as a float and the largest 64-bit count are dropped. The second copy of
    // runtime 4 is dropped as a duplicate.
    const Runtime runtimes[] = {
        {"the largest count", "AAAAAAAA-0000-4000-8000-000000000001", "9223372036854775807", false},
        {"exabytes as a fraction", "AAAAAAAA-0000-4000-8000-000000000002", "9.2e18", false},
        {"just above a petabyte", "AAAAAAAA-0000-4000-8000-000000000003", "1000000000000001", false},
        {"a runtime", "AAAAAAAA-0000-4000-8000-000000000004", "7300000000", true},
        {"the same runtime again", "AAAAAAAA-0000-4000-8000-000000000004", "7300000000", false},
        {"a petabyte", "AAAAAAAA-0000-4000-8000-000000000006", "1000000000000000", true},
    };
    QByteArrayList entries;
    QStringList offered{QStringLiteral("sim:11111111-1111-4111-8111-111111111111"), QStringLiteral("sim:unavailable")};
    for (const Runtime& r : runtimes) {
        // Each key starts with the running count, so the two entries for runtime 4 sit under
        // distinct JSON keys and both reach simulatorItems. No deletable key is written, which
        // counts as deletable.
        entries << "\"" + QByteArray::number(entries.size()) + ' ' + r.what + "\" : { \"identifier\" : \"" + r.identifier + "\", \"sizeBytes\" : "
                       + r.sizeBytes + ", \"version\" : \"17.0\" }";
        if (r.offered)
            offered << QStringLiteral("runtime:") + QString::fromLatin1(r.identifier);
    }
    const QByteArray runtimeList = "{\n" + entries.join(",\n") + "\n}";
    SimulatorFixture fixture(devices, runtimeList);
    // Makes the simulator large enough for Scanner::makeItem to keep. The unavailable row holds
    // only its 4096-byte file and is dropped there.
    writeFile(FS::appending(fixture.devices, neverBooted + "/data/large"), 6'000'000);

    const QList<Candidate> candidates = DevTools::simulatorItems(fixture.xcrun, fixture.devices).items;
    QStringList ids;
    QList<CleanItem> items;
    for (const Candidate& candidate : candidates) {
        ids << candidate.id.value_or(QString());
        // makeItem returns nothing for a candidate it will not offer, so items can be shorter than
        // candidates.
        if (const std::optional<CleanItem> item = Scanner::makeItem(candidate))
            items << *item;
    }
    EXPECT_EQ(ids, offered) << ids.join(' ').toStdString();
    ASSERT_EQ(candidates.size(), 4);
    EXPECT_EQ(candidates[1].urls.size(), 1); // the unavailable simulator, listed twice
    ASSERT_EQ(items.size(), 3);              // the unavailable one is too small to offer
    EXPECT_EQ(items[0].name, QString::fromUtf8("Simulator › iPhone\\x0A\\x00\\u202E 15 (iOS 17.2)"));
    qint64 sum = 0;
    for (const CleanItem& item : items)
        sum += item.size;
    // Worked sum: 1000000000000000 + 7300000000 + the simulator's 6004096 bytes of files comes to
    // about 1000007306004096. Without the simulator the lower bound fails, and counting the
    // duplicate runtime again would add 7300000000 and break the upper bound, which otherwise
    // leaves slack for file system overhead.
    EXPECT_GT(sum, 1'000'007'306'000'000);
    EXPECT_LT(sum, 1'000'007'400'000'000);
    // The group's total must match the sum computed here from the same items.
    EXPECT_EQ((ItemGroup{Category::developerTools, items}).totalSize(), sum);
}

TEST(SimulatorsTest, IdentifiersThatAreNoUUIDNeverBecomeItems)
{
    SimulatorFixture fixture;
    for (const Candidate& item : DevTools::simulatorItems(fixture.xcrun, fixture.devices).items) {
        // Every url, including those of the merged unavailable row, must be a direct child of the
        // devices folder, which rules out the ../../.. udid.
        for (const QString& url : item.urls)
            EXPECT_EQ(FS::parent(url), fixture.devices) << url.toStdString();
        // Arguments must not be the word all, look like an option or hold a path separator, so
        // none of the crafted udids or runtime identifiers reaches the tool. Every item must also
        // remove through a command.
        for (const QString& arg : command(item).args) {
            EXPECT_NE(arg, "all");
            EXPECT_FALSE(arg.startsWith('-') || arg.contains('/')) << arg.toStdString();
        }
    }
}

TEST(SimulatorsTest, TheTwoListingsFailIndependently)
{
    // The device listing is empty, so the script exits 1, yet the three runtimes are still
    // offered.
    SimulatorFixture noDevices("", runtimesJSON);
    QList<Candidate> items = DevTools::simulatorItems(noDevices.xcrun, noDevices.devices).items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items.first().id->startsWith("runtime:"));

    // A JSON array is not an object, so only the runtime listing fails, and the three simulator
    // rows remain with the merged unavailable one last.
    SimulatorFixture noRuntimes(devicesJSON, "[1, 2]");
    items = DevTools::simulatorItems(noRuntimes.xcrun, noRuntimes.devices).items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.last().id, "sim:unavailable");
}

TEST(SimulatorsTest, NothingWithoutTheToolOrTheDevicesFolder)
{
    SimulatorFixture fixture;
    // A tool path that does not exist gives nothing. So does a devices folder that does not exist:
    // not even the runtimes are offered, though they need no folder.
    EXPECT_TRUE(DevTools::simulatorItems(fixture.dir("bin/missing"), fixture.devices).items.isEmpty());
    EXPECT_TRUE(DevTools::simulatorItems(fixture.xcrun, fixture.dir("NoDevices")).items.isEmpty());
}

TEST(SimulatorsTest, RunJSONTakesOnlyObjectsFromSuccessfulRuns)
{
    // Only a zero status without a timeout, whose output parses to a JSON object, yields a value.
    // A failing status, a timeout, an array, broken text, empty output and a bare string all give
    // nothing.
    Shell::Result result;
    result.status = 0;
    result.out = R"({"a": 1})";
    ASSERT_TRUE(DevTools::runJSON(result).has_value());
    EXPECT_EQ(DevTools::runJSON(result)->value("a").toInt(), 1);

    result.status = 1;
    EXPECT_FALSE(DevTools::runJSON(result).has_value());
    result.status = 0;
    result.timedOut = true;
    EXPECT_FALSE(DevTools::runJSON(result).has_value());
    result.timedOut = false;
    for (const char* text : {"[1]", "{not json", "", "\"text\""}) {
        result.out = QString::fromUtf8(text);
        EXPECT_FALSE(DevTools::runJSON(result).has_value()) << text;
    }
}

TEST(SimulatorsTest, RuntimeDisplayNameAndDates)
{
    // As the three cases show, everything up to the last dot is dropped, the first dash becomes a
    // space and later dashes become dots. A name with no dash is kept as it is.
    EXPECT_EQ(DevTools::runtimeDisplayName("com.apple.CoreSimulator.SimRuntime.iOS-17-2"), "iOS 17.2");
    EXPECT_EQ(DevTools::runtimeDisplayName("watchOS-10-0"), "watchOS 10.0");
    EXPECT_EQ(DevTools::runtimeDisplayName("com.apple.CoreSimulator.SimRuntime.xrOS"), "xrOS");

    const QDateTime noon(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC);
    // Text in ISO form with a Z, a numeric offset or fractional seconds gives the same UTC
    // instant. A QDateTime passes through, while a number, free text and an empty variant give
    // nothing.
    EXPECT_EQ(DevTools::parseJSONDate(QString("2024-01-10T12:00:00Z")), noon);
    EXPECT_EQ(DevTools::parseJSONDate(QString("2024-01-10T13:00:00+01:00")), noon);
    EXPECT_EQ(DevTools::parseJSONDate(QString("2024-01-10T12:00:00.5Z")), noon.addMSecs(500));
    EXPECT_EQ(DevTools::parseJSONDate(noon), noon);
    EXPECT_EQ(DevTools::parseJSONDate(QVariant(1704888000)), std::nullopt);
    EXPECT_EQ(DevTools::parseJSONDate(QString("yesterday")), std::nullopt);
    EXPECT_EQ(DevTools::parseJSONDate(QVariant()), std::nullopt);
}
