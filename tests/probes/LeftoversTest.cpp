/*
 * Tests Leftovers, which finds data left in a Library folder by apps no longer installed and
 * groups it into one removal candidate per bundle identifier. bundleID turns folder and file names
 * into identifiers. vendorPrefix and installedVendorPrefixes spare identifiers that share a vendor
 * with an installed app, and isOrphan decides using the installed set and an Applications::Index.
 * scan ties these together, fed a FakeLibrary and either an explicit installed set or one it
 * collects from the folders passed to Applications::setFoldersForTesting. The tests call
 * setFoldersForTesting before constructing each Index.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "probes/Leftovers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Writes only an Info.plist under bundle/Contents, which is enough for the bundle to count as an
// installed app with that identifier.
void makeApp(const QString& bundle, const QString& identifier)
{
    writeTextPlist(bundle + QStringLiteral("/Contents/Info.plist"), {{QStringLiteral("CFBundleIdentifier"), identifier}},
                   true);
}

// Name of the container folder. scan learns the container's owner only from the metadata plist
// inside it, not from this name.
const QString containerUUID = QStringLiteral("0C5E3A52-8F4B-4C1E-9D2A-7B6E5F4A3C21");

// A Library with the leftovers of a removed tool (org.removed.tool) and the
// data of an installed editor (com.installed.editor).
struct FakeLibrary {
    ScratchDir dir;
    QString library = dir(QStringLiteral("Library"));

    FakeLibrary()
    {
        const auto at = [this](const QString& relative) { return FS::appending(library, relative); };
        // The removed tool.
        writeFile(at(QStringLiteral("Application Support/org.removed.tool/state.db")), 4096);
        writeFile(at(QStringLiteral("Preferences/org.removed.tool.plist")), 100);
        writeFile(at(QStringLiteral("WebKit/org.removed.tool/cache")), 100);
        writeFile(at(QStringLiteral("Containers/") + containerUUID + QStringLiteral("/Data/file")), 100);
        writeTextPlist(at(QStringLiteral("Containers/") + containerUUID
                          + QStringLiteral("/.com.apple.containermanagerd.metadata.plist")),
                       {{QStringLiteral("MCMMetadataIdentifier"), QStringLiteral("org.removed.tool")}}, true);
        // The installed editor.
        writeFile(at(QStringLiteral("Application Support/com.installed.editor/settings")), 100);
        writeFile(at(QStringLiteral("Preferences/com.installed.editor.plist")), 100);
        // Entries of the wrong kind for their folder, system data and names without an identifier.
        makeDir(at(QStringLiteral("Preferences/net.folder.inprefs")));
        writeFile(at(QStringLiteral("Application Support/net.file.insupport")), 100);
        makeDir(at(QStringLiteral("Application Support/com.apple.Music")));
        makeDir(at(QStringLiteral("Application Support/COM.APPLEX.thing")));
        writeFile(at(QStringLiteral("Preferences/io.cookie.jar.binarycookies")), 100);
        makeDir(at(QStringLiteral("HTTPStorages/tools.example.app")));
        makeDir(at(QStringLiteral("Containers/9A1B2C3D-0000-4000-8000-000000000000"))); // no metadata
    }
};

}

TEST(LeftoversTest, BundleIdentifierFromEntryName)
{
    // Suffixes .plist and .savedState are dropped, as are a group. prefix and an upper-case team
    // prefix such as ABCDE12345. Cookies files, a team prefix with a lower-case letter and
    // two-part results such as org.example give nothing. Case and empty parts are kept as written.
    const QList<QPair<QString, std::optional<QString>>> cases = {
        {"com.example.tool.plist", QString("com.example.tool")},
        {"com.example.tool.savedState", QString("com.example.tool")},
        {"com.example.tool.binarycookies", std::nullopt},
        {"com.example.tool.binarycookies.plist", std::nullopt},
        {"group.com.example.shared", QString("com.example.shared")},
        {"ABCDE12345.com.example.shared", QString("com.example.shared")},
        {"ABCDE12345.group.com.example", std::nullopt},
        {"ABCDE12345.com.example", std::nullopt},
        {"ABCDe12345.com.example.shared", std::nullopt},
        {"nodots", std::nullopt},
        {"org.example", std::nullopt},
        {"tools.example.app", std::nullopt},
        {"Com.Example.App", QString("Com.Example.App")},
        {"com..example..tool", QString("com..example..tool")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Leftovers::bundleID(name), expected) << name.toStdString();
}

TEST(LeftoversTest, VendorPrefix)
{
    // Lower-cases the identifier and keeps its first two non-empty parts, so .org..x.y gives
    // org.x; a single part comes back whole.
    EXPECT_EQ(Leftovers::vendorPrefix("Com.Example.Editor"), "com.example");
    EXPECT_EQ(Leftovers::vendorPrefix("single"), "single");
    EXPECT_EQ(Leftovers::vendorPrefix(".org..x.y"), "org.x");
}

TEST(LeftoversTest, OrphanRules)
{
    // With no application folders the Index knows no apps, so only the installed set and prefixes
    // decide.
    Applications::setFoldersForTesting({}, {});
    const Applications::Index none;
    const QSet<QString> installed = {"com.example.editor", "net.other.app"};
    const QStringList prefixes = Leftovers::installedVendorPrefixes(installed);

    // System identifiers in any case, com.applesque.tool and systemgroup. names are not orphans.
    // An installed identifier and another from an installed vendor, com.example, are kept. Only
    // org.removed.tool, with no match at all, is an orphan.
    EXPECT_FALSE(Leftovers::isOrphan("com.apple.Safari", installed, prefixes, none));
    EXPECT_FALSE(Leftovers::isOrphan("COM.APPLE.x.y", installed, prefixes, none));
    EXPECT_FALSE(Leftovers::isOrphan("com.applesque.tool", installed, prefixes, none));
    EXPECT_FALSE(Leftovers::isOrphan("systemgroup.com.x.y", installed, prefixes, none));
    EXPECT_FALSE(Leftovers::isOrphan("com.example.editor", installed, prefixes, none));
    EXPECT_FALSE(Leftovers::isOrphan("com.example.oldtool", installed, prefixes, none)); // same vendor
    EXPECT_TRUE(Leftovers::isOrphan("org.removed.tool", installed, prefixes, none));
    EXPECT_TRUE(Leftovers::isOrphan("net.Other.App", installed, {}, none)); // exact comparison
}

TEST(LeftoversTest, ApplicationKnownElsewhereCountsUnlessInTrash)
{
    ScratchDir dir;
    makeApp(dir(QStringLiteral("Elsewhere/Tool.app")), QStringLiteral("org.kept.tool"));
    makeApp(dir(QStringLiteral(".Trash/Gone.app")), QStringLiteral("org.gone.tool"));
    // A trashed copy found first does not hide a live one found later.
    makeApp(dir(QStringLiteral(".Trash/Twice.app")), QStringLiteral("org.twice.tool"));
    makeApp(dir(QStringLiteral("Later/Twice.app")), QStringLiteral("org.twice.tool"));
    // The index covers the three folders in this order, and an app found under .Trash does not
    // count as installed.
    Applications::setFoldersForTesting(
        {dir(QStringLiteral("Elsewhere")), dir(QStringLiteral(".Trash")), dir(QStringLiteral("Later"))}, {});
    const Applications::Index applications;

    // These apps are known only through the Index, since the installed set holds just com.x.y.
    EXPECT_FALSE(Leftovers::isOrphan("org.kept.tool", {"com.x.y"}, {}, applications));
    EXPECT_TRUE(Leftovers::isOrphan("org.gone.tool", {"com.x.y"}, {}, applications));
    EXPECT_FALSE(Leftovers::isOrphan("org.twice.tool", {"com.x.y"}, {}, applications));
}

TEST(LeftoversTest, OneItemPerRemovedAppWithEveryEntry)
{
    L10n::setItalianForTesting(false);
    Applications::setFoldersForTesting({}, {});
    FakeLibrary fake;

    // The installed set is given directly and the Index is empty, so only the editor counts as
    // installed.
    const QList<Candidate> found = Leftovers::scan(true, fake.library, Applications::Index(), QSet<QString>{"com.installed.editor"});
    ASSERT_EQ(found.size(), 1);
    const Candidate& item = found.first();
    const QString lib = fake.library;
    // One item for org.removed.tool with its four entries ordered by folder name. The container
    // appears under its UUID name, not the identifier.
    EXPECT_EQ(item.urls, QStringList({lib + "/Application Support/org.removed.tool", lib + "/Containers/" + containerUUID,
                                      lib + "/Preferences/org.removed.tool.plist", lib + "/WebKit/org.removed.tool"}));
    EXPECT_EQ(item.name, "Leftovers of org.removed.tool");
    EXPECT_EQ(item.detail, "No installed app uses this identifier. Data in: Application Support, Containers, Preferences, "
                           "WebKit. If you reinstall the app, its settings and data are gone.");
    EXPECT_EQ(item.category, Category::leftovers);
    EXPECT_EQ(item.safety, Safety::review);
    // One-million-byte threshold for the whole item. It has no id and is removed as files, whole
    // folders rather than their contents.
    EXPECT_EQ(item.minSize, 1'000'000);
    EXPECT_FALSE(item.id.has_value());
    EXPECT_FALSE(item.contentsOnly);
    EXPECT_TRUE(std::holds_alternative<RemovalKind::Files>(item.removal));
}

TEST(LeftoversTest, ContainersAreReadOnlyWithFullDiskAccess)
{
    Applications::setFoldersForTesting({}, {});
    FakeLibrary fake;
    writeFile(fake.library + "/Group Containers/group.org.grouped.only/x", 10);

    // With false, meaning no full disk access, scan reads neither Containers nor Group Containers.
    // The container entry is gone, and the grouped identifier adds no item of its own.
    const QList<Candidate> found = Leftovers::scan(false, fake.library, Applications::Index(), QSet<QString>{"com.installed.editor"});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().urls.size(), 3);
    // Only the part after the library path is checked, since Containers and Group Containers both
    // contain that word.
    for (const QString& url : found.first().urls)
        EXPECT_FALSE(url.mid(fake.library.size()).contains("Containers")) << url.toStdString();
}

TEST(LeftoversTest, CollectsInstalledApplicationsItself)
{
    FakeLibrary fake;
    ScratchDir apps;
    makeApp(apps(QStringLiteral("Applications/Editor.app")), QStringLiteral("com.installed.editor"));
    // A desktop entry file named by an identifier counts as an installed app with that identifier,
    // so the viewer's Preferences file is no leftover.
    writeText(apps(QStringLiteral("share/applications/net.desktop.viewer.desktop")), "[Desktop Entry]\nName=Viewer\n");
    writeFile(fake.library + "/Preferences/net.desktop.viewer.plist", 10);
    // An iPhone app keeps its Info.plist at the root of the bundle inside "Wrapper".
    writeTextPlist(apps(QStringLiteral("Applications/Game.app/Wrapper/Game.app/Info.plist")),
                   {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("io.wrapped.game")}}, true);
    writeFile(fake.library + "/Application Support/io.wrapped.game/saves", 4096);
    writeFile(fake.library + "/Preferences/io.wrapped.game.plist", 10);
    // As other writers write it: an empty key, in UTF-16 with its byte order mark.
    const QString sheet = QChar(0xFEFF)
                          + QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                           "\t<key></key>\n\t<string/>\n\t<key>CFBundleIdentifier</key>\n"
                                           "\t<string>org.sheet.app</string>\n</dict>\n</plist>\n");
    // sheet.utf16() gives host-order 16-bit units of two bytes each, and the leading 0xFEFF mark
    // lets the reader tell the byte order.
    writeText(apps(QStringLiteral("Applications/Sheet.app/Contents/Info.plist")),
              QByteArray(reinterpret_cast<const char*>(sheet.utf16()), sheet.size() * 2));
    writeFile(fake.library + "/Application Support/org.sheet.app/data", 4096);
    Applications::setFoldersForTesting({apps(QStringLiteral("Applications"))}, {apps(QStringLiteral("share/applications"))});
    const Applications::Index applications;

    // installedBundleIDs gathers identifiers from plain bundles, the Wrapper layout, the UTF-16
    // plist and desktop entries alike.
    const QSet<QString> installed = Leftovers::installedBundleIDs(applications);
    EXPECT_TRUE(installed.contains("com.installed.editor"));
    EXPECT_TRUE(installed.contains("net.desktop.viewer"));
    EXPECT_TRUE(installed.contains("io.wrapped.game"));
    EXPECT_TRUE(installed.contains("org.sheet.app"));

    // With no installed set, scan collects one from the Index, and only the removed tool is left.
    // The last 16 characters of its name are exactly org.removed.tool.
    const QList<Candidate> found = Leftovers::scan(true, fake.library, applications);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().name.right(16), "org.removed.tool");
}

// One value of an Info.plist that the reader cannot hold made the whole list
// unreadable: the app went missing from the installed identifiers and its
// data was offered as "Leftovers of" its identifier. Such a value is now
// unreadable alone and the app still names itself.
TEST(LeftoversTest, AnAppWhoseInfoPlistHoldsAnOddValueIsStillInstalled)
{
    L10n::setItalianForTesting(false);
    FakeLibrary fake;
    ScratchDir apps;
    // Builds an XML Info.plist with a valid identifier plus one extra Odd value that the reader
    // cannot hold.
    const auto xmlInfo = [](const QString& identifier, const QByteArray& odd) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleIdentifier</key>\n\t<string>"
               + identifier.toUtf8() + "</string>\n\t<key>Odd</key>\n\t" + odd + "\n</dict>\n</plist>\n";
    };
    const QList<QPair<QString, QByteArray>> infos = {
        // As Core Foundation writes an infinite real.
        {"org.infinite.app", xmlInfo("org.infinite.app", "<real>+infinity</real>")},
        {"org.big.app", xmlInfo("org.big.app", "<integer>18446744073709551616</integer>")},
        // {"CFBundleIdentifier": "org.odd.app", "Scale": null, 1: "x"}: a null
        // value and a key that is not text.
        {"org.odd.app",
         QByteArray::fromHex("62706c6973743030d30102030405065f1012434642756e646c654964656e746966696572555363616c651001"
                             "5b6f72672e6f64642e617070005178080f242a2c3839000000000000010100000000000000070000000000"
                             "000000000000000000003b")},
    };
    // Each app gets a data folder under its own identifier, which scan would offer as leftovers if
    // the app were missed.
    for (const auto& [identifier, info] : infos) {
        writeText(apps(QStringLiteral("Applications/%1.app/Contents/Info.plist").arg(identifier)), info);
        writeFile(fake.library + "/Application Support/" + identifier + "/data", 4096);
    }
    makeApp(apps(QStringLiteral("Applications/Editor.app")), QStringLiteral("com.installed.editor"));
    Applications::setFoldersForTesting({apps(QStringLiteral("Applications"))}, {});
    const Applications::Index applications;

    const QSet<QString> installed = Leftovers::installedBundleIDs(applications);
    QStringList offered;
    for (const Candidate& c : Leftovers::scan(true, fake.library, applications))
        offered.append(c.name);
    for (const auto& [identifier, info] : infos) {
        EXPECT_TRUE(installed.contains(identifier)) << identifier.toStdString();
        EXPECT_FALSE(offered.contains("Leftovers of " + identifier)) << identifier.toStdString();
    }
    // The removed tool still shows, so scan did run, and the apps above were spared because they
    // are installed, not because nothing was found.
    EXPECT_TRUE(offered.contains("Leftovers of org.removed.tool"));
}

TEST(LeftoversTest, NothingIsOfferedWhenNoInstalledApplicationCanBeRead)
{
    // Without a single known application every identifier would look orphaned.
    FakeLibrary fake;
    ScratchDir empty;
    // Both folder lists point at paths that do not exist, so no application can be read.
    Applications::setFoldersForTesting({empty(QStringLiteral("missing"))}, {empty(QStringLiteral("missing2"))});
    // Running apps would also count as known, so the test only holds when none are reported.
    if (!Applications::runningIdentifiers().isEmpty())
        GTEST_SKIP() << "applications are running on this machine";

    const Applications::Index none;
    EXPECT_TRUE(Leftovers::scan(true, fake.library, none).isEmpty());
    // Nothing is offered, whether scan collects the installed set itself or is handed an empty
    // one.
    EXPECT_TRUE(Leftovers::scan(true, fake.library, none, QSet<QString>{}).isEmpty());
}

// A FIFO as a container's metadata once hung the scan for good; a link to
// /dev/zero or a sparse file grew memory until it ended; a nested list
// overflowed the stack. Such a container names no identifier, so it joins no
// item.
TEST(LeftoversTest, ContainerMetadataThatIsNotWhatItSeemsNamesNothing)
{
    Applications::setFoldersForTesting({}, {});
    // Each spoiled kind gets a fresh FakeLibrary, so no case leaves files behind for the next.
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::propertyList)) {
        SCOPED_TRACE(spoiled.what);
        FakeLibrary fake;
        const QString container = fake.library + "/Containers/" + containerUUID;
        const QString metadata = container + "/.com.apple.containermanagerd.metadata.plist";
        // The real metadata is removed first so the spoiled file takes its path; ASSERT stops the
        // case if it was not there.
        ASSERT_TRUE(QFile::remove(metadata));
        spoiled.make(metadata);
        // containerIdentifier gives nothing, yet scan still offers the other three entries of
        // org.removed.tool, just without the container.
        EXPECT_EQ(Leftovers::containerIdentifier(container), std::nullopt);
        const QList<Candidate> found =
            Leftovers::scan(true, fake.library, Applications::Index(), QSet<QString>{"com.installed.editor"});
        ASSERT_EQ(found.size(), 1);
        EXPECT_FALSE(found.first().urls.contains(container));
        EXPECT_EQ(found.first().urls.size(), 3);
    }
}
