/*
 * Tests the DevTools probes. derivedDataItems and archiveItems read Xcode folders under the home,
 * and homebrewItems runs a brew executable's dry-run cleanup and parses its output.
 * toolchainVersionItems offers nvm, fnm and rustup versions other than the default. Each test gets
 * a fresh FixtureHome with English texts, builds the folders and files a probe reads, and then
 * compares names, URLs, details, dates, safety and categories. The last tests cover files that
 * cannot be read normally and links that lead out of a tool's folder.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "probes/DevTools.h"
#include "tools/Shell.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A set is used where the probe's order is not part of what is checked.
QSet<QString> nameSet(const QList<Candidate>& items)
{
    QSet<QString> set;
    for (const Candidate& c : items)
        set.insert(c.name);
    return set;
}

// Each test gets its own FixtureHome. SetUp picks English because the assertions compare English
// strings; the Italian test switches afterwards.
class DevToolsProducts : public ::testing::Test {
protected:
    FixtureHome home;
    void SetUp() override { L10n::setItalianForTesting(false); }
};

// Written as LastAccessedDate and CreationDate, and expected back both as Candidate::date and as
// "Mar 5, 2024" in detail texts.
const QDateTime march5 = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);

}

TEST_F(DevToolsProducts, DerivedDataOneItemPerProjectAndThePooledCachesLast)
{
    const QString dd = home("Library/Developer/Xcode/DerivedData");
    // The App project exists, so its detail ends with the last-used date. Gone's workspace path
    // does not exist, so its detail says the project is gone instead.
    makeDir(home("Projects/App/App.xcodeproj"));

    writePlist(dd + "/App-abcdef/info.plist",
               QVariantMap{{"WorkspacePath", home("Projects/App/App.xcodeproj")}, {"LastAccessedDate", march5}});
    // The item name comes from the workspace file without its extension: My.Tool.xcworkspace
    // becomes My.Tool, keeping the inner dot.
    writePlist(dd + "/Gone-123/info.plist", QVariantMap{{"WorkspacePath", "/nowhere/My.Tool.xcworkspace"}}, true);
    // No project path that reads as a text: pooled.
    writePlist(dd + "/SymbolCache.noindex/info.plist", QVariantMap{{"WorkspacePath", 7}}, true);
    makeDir(dd + "/ModuleCache.noindex");
    // An unreadable info.plist, a folder without one and a non-text project path all join the
    // pooled item, and the stray file joins nothing. That gives three items: App, My.Tool and the
    // pool.
    writeText(dd + "/Broken-9/info.plist", "not a property list");
    writeFile(dd + "/stray-file", 10);

    const QList<Candidate> items = DevTools::derivedDataItems();
    ASSERT_EQ(items.size(), 3);

    const Candidate* first = named(items, QStringLiteral("DerivedData › App"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->urls, QStringList{dd + "/App-abcdef"});
    // The home part of the project path is shown as ~.
    EXPECT_EQ(first->detail, QStringLiteral("Intermediate builds and index of ~/Projects/App/App.xcodeproj. "
                                            "Regenerated on the next build. Last used on Mar 5, 2024."));
    EXPECT_EQ(first->date, march5);
    EXPECT_EQ(first->category, Category::developerTools);
    EXPECT_EQ(first->safety, Safety::regenerable);

    const Candidate* second = named(items, QStringLiteral("DerivedData › My.Tool"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->detail, QStringLiteral("Intermediate builds and index of /nowhere/My.Tool.xcworkspace. "
                                             "Regenerated on the next build. The project no longer exists."));
    // No LastAccessedDate means no date and no date sentence.
    EXPECT_FALSE(second->date.has_value());

    // The pool comes last. Its URLs are compared as a set because their order is not checked.
    const Candidate& pooled = items.last();
    EXPECT_EQ(pooled.name, QStringLiteral("DerivedData › module caches"));
    EXPECT_EQ(QSet<QString>(pooled.urls.begin(), pooled.urls.end()),
              (QSet<QString>{dd + "/SymbolCache.noindex", dd + "/ModuleCache.noindex", dd + "/Broken-9"}));
    EXPECT_EQ(pooled.detail, QStringLiteral("Precompiled modules shared by projects. Rebuilt automatically (quit Xcode first)."));
    EXPECT_FALSE(pooled.date.has_value());
}

TEST_F(DevToolsProducts, DerivedDataInItalianAndWithoutTheFolder)
{
    // Without a DerivedData folder nothing is returned. After the switch to Italian, only the
    // pooled item's name changes language.
    EXPECT_TRUE(DevTools::derivedDataItems().isEmpty());
    L10n::setItalianForTesting(true);
    makeDir(home("Library/Developer/Xcode/DerivedData/ModuleCache.noindex"));
    const QList<Candidate> items = DevTools::derivedDataItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("DerivedData › cache dei moduli"));
}

TEST_F(DevToolsProducts, ArchivesNamedFromTheirInfoPlist)
{
    // Archives are read from per-day folders. Top.xcarchive, placed directly under Archives, is
    // not expected, nor is the Copy.xcarchive.zip folder or the text file.
    const QString day = home("Library/Developer/Xcode/Archives/2024-03-05");

    // The name joins Name, the short version and, in parentheses, the build number: "MyApp 2.1
    // (45)".
    writePlist(day + "/MyApp 05-03-2024, 12.00.xcarchive/Info.plist",
               QVariantMap{{"Name", "MyApp"},
                           {"ApplicationProperties", QVariantMap{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "45"}}},
                           {"CreationDate", march5}},
               true);
    // A build number without the short version is not shown.
    writePlist(day + "/Other.xcarchive/Info.plist",
               QVariantMap{{"Name", "Other"}, {"ApplicationProperties", QVariantMap{{"CFBundleVersion", "9"}}}});

    // Lost 1 has no Info.plist, so its name comes from the folder without .xcarchive, and it has
    // no date.
    makeDir(home("Library/Developer/Xcode/Archives/2023-01-01/Lost 1.xcarchive"));
    makeDir(day + "/Copy.xcarchive.zip");
    writeFile(day + "/notes.txt", 5);
    makeDir(home("Library/Developer/Xcode/Archives/Top.xcarchive"));

    const QList<Candidate> items = DevTools::archiveItems();
    EXPECT_EQ(nameSet(items), (QSet<QString>{QStringLiteral("Archive › MyApp 2.1 (45)"), QStringLiteral("Archive › Other"),
                                          QStringLiteral("Archive › Lost 1")}));
    const QString needed = QStringLiteral("Needed to symbolicate crashes of this version, if published, and to upload it again.");

    const Candidate* myApp = named(items, QStringLiteral("Archive › MyApp 2.1 (45)"));
    ASSERT_NE(myApp, nullptr);
    EXPECT_EQ(myApp->urls, QStringList{day + "/MyApp 05-03-2024, 12.00.xcarchive"});
    // Only an archive with a CreationDate gets the "Created on" sentence before the shared text.
    EXPECT_EQ(myApp->detail, QStringLiteral("Created on Mar 5, 2024. ") + needed);
    EXPECT_EQ(myApp->date, march5);
    EXPECT_EQ(myApp->safety, Safety::review);
    EXPECT_EQ(myApp->category, Category::developerTools);

    const Candidate* lost = named(items, QStringLiteral("Archive › Lost 1"));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->detail, needed);
    EXPECT_FALSE(lost->date.has_value());
}

TEST_F(DevToolsProducts, HomebrewCleanupPreview)
{
    // The search path holds only home/bin, which has no brew yet. So brewURL finds nothing, and
    // homebrewItems with no path gives no items.
    Shell::Testing::setSearchDirectories(QStringList{home("bin")});
    EXPECT_EQ(DevTools::brewURL(), std::nullopt);
    EXPECT_TRUE(DevTools::homebrewItems(std::nullopt).items.isEmpty());

    // The fake brew writes its arguments to home/args, then prints canned dry-run output.
    const QString brew = writeScript(home("bin/brew"),
                                     "echo \"$*\" > '" + home("args").toUtf8() + "'\n"
                                     "cat <<'EOF'\n"
                                     "Would remove: /Users/me/Library/Caches/Homebrew/wget--1.21.bottle.tar.gz (1.5MB)\n"
                                     "==> This operation would free approximately 40MB of disk space.\n"
                                     "Would remove: /opt/homebrew/Cellar/node/20.9.0 (2,100 files, 60MB)\n"
                                     "  Would remove: an indented line does not count\n"
                                     "\n"
                                     "Would remove: /Users/me/Library/Logs/Homebrew/node (3 files, 12KB)\n"
                                     "==> This operation would free approximately 1.2GB of disk space.\n"
                                     "EOF\n");
    EXPECT_EQ(DevTools::brewURL(), brew);
    const QList<Candidate> items = DevTools::homebrewItems(brew).items;
    QFile args(home("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The dry run is asked for with -n; the Removal command checked below has no -n.
    EXPECT_EQ(args.readAll(), QByteArray("cleanup -n --prune=all\n"));
    // Three unindented "Would remove:" lines count and the indented one does not, giving "3
    // items". The size is 1.2GB, the last and larger of the two totals, read as 1,200,000,000
    // bytes in decimal units.
    ASSERT_EQ(items.size(), 1);
    const Candidate& c = items[0];
    EXPECT_EQ(c.name, QStringLiteral("Homebrew – old versions and downloads"));
    EXPECT_EQ(c.detail, QStringLiteral("3 items: outdated package versions and downloaded installers. Removed with brew cleanup."));
    EXPECT_EQ(c.knownSize, 1200000000);
    EXPECT_EQ(c.id, QStringLiteral("brew:cleanup"));
    EXPECT_EQ(c.removal, Removal(RemovalKind::Command{brew, {QStringLiteral("cleanup"), QStringLiteral("--prune=all")}}));
    EXPECT_EQ(c.category, Category::devCaches);
    EXPECT_EQ(c.safety, Safety::regenerable);
    // There are no URLs; removal runs brew cleanup --prune=all instead of deleting paths.
    EXPECT_TRUE(c.urls.isEmpty());
}

TEST_F(DevToolsProducts, HomebrewOutputsThatGiveNoItemOrASizeOfZero)
{
    struct Case {
        QByteArray body;
        int items;
        qint64 size;
    };
    // No item is made without a "Would remove:" line or without a "would free" line. When both are
    // present, a size that can't be read, is negative or is beyond any disk gives 0. 1PB reads as
    // 10^15 bytes.
    const Case cases[] = {
        {"echo '==> This operation would free approximately 1GB of disk space.'\nexit 1\n", 0, 0},
        {"echo 'Would remove: /x'\n", 0, 0},
        {"echo 'This operation would free approximately'\n", 0, 0},
        {"echo 'Would remove: /x'\necho 'This operation would free approximately lots of disk space.'\n", 1, 0},
        // Figures no disk holds are not believed: read as no size, like an unreadable one.
        {"echo 'Would remove: /x'\necho 'This operation would free approximately 9200PB of disk space.'\n", 1, 0},
        {"echo 'Would remove: /x'\necho 'This operation would free approximately 9.2e18B of disk space.'\n", 1, 0},
        {"echo 'Would remove: /x'\necho 'This operation would free approximately -3GB of disk space.'\n", 1, 0},
        {"echo 'Would remove: /x'\necho 'This operation would free approximately 1PB of disk space.'\n", 1,
         1'000'000'000'000'000},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same script path.
        const QString brew = writeScript(home("brew"), c.body);
        const QList<Candidate> items = DevTools::homebrewItems(brew).items;
        ASSERT_EQ(items.size(), c.items) << c.body.constData();
        if (c.items == 1) {
            EXPECT_EQ(items[0].knownSize, c.size);
            // One removal line gives the singular "1 item:".
            EXPECT_EQ(items[0].detail.left(7), QStringLiteral("1 item:"));
        }
    }
}

TEST_F(DevToolsProducts, NvmKeepsTheDefaultOrTheNewestVersion)
{
    struct Case {
        std::optional<QByteArray> alias;
        QStringList versions;
        QSet<QString> offered;
    };
    // The alias "18\n" keeps v18.19.0, so the trailing newline is ignored. The alias v16 matches
    // no installed version, and every version is offered. The alias v20 keeps both v20 releases
    // but not v200.1.0, so matching works by version number, not by text prefix. lts/iron and a
    // missing alias both keep the newest by number, v20.11.0 over v20.9.0.
    const Case cases[] = {
        {"18\n", {"v18.19.0", "v20.11.0"}, {"v20.11.0"}},
        {"v16", {"v18.19.0", "v20.11.0"}, {"v18.19.0", "v20.11.0"}},
        {"v20", {"v20.11.0", "v200.1.0", "v20.1.0"}, {"v200.1.0"}},
        {"lts/iron", {"v18.19.0", "v20.11.0", "v20.9.0"}, {"v18.19.0", "v20.9.0"}},
        {std::nullopt, {"v18.19.0", "v20.11.0", "v20.9.0"}, {"v18.19.0", "v20.9.0"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each round gets its own nvm root and home, so folders from earlier rounds cannot leak
        // in.
        const QString root = home(QStringLiteral("nvm-%1/.nvm").arg(round++));
        FS::Testing::setHome(FS::parent(root));
        if (c.alias)
            writeText(root + "/alias/default", *c.alias);
        for (const QString& version : c.versions)
            makeDir(root + "/versions/node/" + version);
        // A non-version folder and a file named like a version must never be offered.
        makeDir(root + "/versions/node/system-node"); // not a version folder
        writeFile(root + "/versions/node/v0.1-file", 1);

        QSet<QString> offered;
        for (const Candidate& item : DevTools::toolchainVersionItems()) {
            EXPECT_TRUE(item.name.startsWith(QLatin1String("Node.js v"))) << item.name.toStdString();
            offered.insert(FS::lastComponent(item.urls.value(0)));
        }
        // round has already been incremented, so the message shows the case's 1-based number.
        EXPECT_EQ(offered, c.offered) << round;
    }
}

TEST_F(DevToolsProducts, NvmItemTexts)
{
    writeText(home(".nvm/alias/default"), "18");
    makeDir(home(".nvm/versions/node/v20.11.0"));
    const QList<Candidate> items = DevTools::toolchainVersionItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].urls, QStringList{home(".nvm/versions/node/v20.11.0")});
    EXPECT_EQ(items[0].name, QStringLiteral("Node.js v20.11.0 (nvm)"));
    // The reinstall command names the version without its leading v.
    EXPECT_EQ(items[0].detail, QStringLiteral("Node version that is not the default. Reinstall it with nvm install 20.11.0; "
                                              "packages installed with npm -g in this version are lost."));
    EXPECT_EQ(items[0].category, Category::devCaches);
    EXPECT_EQ(items[0].safety, Safety::review);
}

TEST_F(DevToolsProducts, FnmKeepsTheVersionItsDefaultLinkPointsInto)
{
    // Two fnm roots are read: the one under Application Support and the one under .local/share.
    const QString mac = home("Library/Application Support/fnm/node-versions");
    const QString xdg = home(".local/share/fnm/node-versions");
    for (const char* v : {"v20.11.0", "v18.19.0", "v20"})
        makeDir(mac + "/" + v + "/installation");
    // The default link points into v20.11.0's installation folder, so v20.11.0 is kept. The folder
    // named v20 is not offered either.
    makeSymlink(home("Library/Application Support/fnm/aliases/default"), mac + "/v20.11.0/installation");
    // No default link here: every version is offered.
    makeDir(xdg + "/v16.0.0");

    const QList<Candidate> items = DevTools::toolchainVersionItems();
    // The Application Support root's items come before the .local/share root's.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Node.js v18.19.0 (fnm)"));
    EXPECT_EQ(items[0].urls, QStringList{mac + "/v18.19.0"});
    EXPECT_EQ(items[0].detail, QStringLiteral("Node version that is not the default. Reinstall it with fnm install."));
    EXPECT_EQ(items[1].name, QStringLiteral("Node.js v16.0.0 (fnm)"));
}

TEST_F(DevToolsProducts, RustupOffersToolchainsOtherThanTheDefault)
{
    struct Case {
        QByteArray settings;
        QSet<QString> offered;
    };
    // A full default name keeps that toolchain. A bare unquoted stable keeps
    // stable-aarch64-apple-darwin, and 1.75 keeps 1.75.0-aarch64-apple-darwin. An empty default,
    // or no default_toolchain line, offers nothing.
    const Case cases[] = {
        {"version = \"12\"\ndefault_toolchain = \"stable-aarch64-apple-darwin\"\nprofile = \"default\"\n",
         {"nightly-aarch64-apple-darwin", "1.75.0-aarch64-apple-darwin"}},
        {"default_toolchain=stable\n", {"nightly-aarch64-apple-darwin", "1.75.0-aarch64-apple-darwin"}},
        {"default_toolchain = \"1.75\"\n", {"nightly-aarch64-apple-darwin", "stable-aarch64-apple-darwin"}},
        {"default_toolchain = \"\"\n", {}},
        {"profile = \"minimal\"\n", {}},
    };
    // The toolchains are made once; only settings.toml changes between cases.
    for (const char* name : {"stable-aarch64-apple-darwin", "nightly-aarch64-apple-darwin", "1.75.0-aarch64-apple-darwin"})
        makeDir(home(".rustup/toolchains/") + name);
    for (const Case& c : cases) {
        writeText(home(".rustup/settings.toml"), c.settings);
        QSet<QString> offered;
        for (const Candidate& item : DevTools::toolchainVersionItems())
            offered.insert(item.name.mid(QStringLiteral("Rust – toolchain ").size()));
        EXPECT_EQ(offered, c.offered) << c.settings.constData();
    }
    writeText(home(".rustup/settings.toml"), "default_toolchain = \"stable-aarch64-apple-darwin\"\n");
    const QList<Candidate> items = DevTools::toolchainVersionItems();
    ASSERT_EQ(items.size(), 2);
    // The detail names the default toolchain in parentheses.
    EXPECT_EQ(items[0].detail, QStringLiteral("Rust toolchain that is not the default (stable-aarch64-apple-darwin). "
                                              "Reinstall it with rustup toolchain install."));
    EXPECT_EQ(items[0].category, Category::devCaches);
    EXPECT_EQ(items[0].safety, Safety::review);
}

TEST_F(DevToolsProducts, ToolchainItemsComeNvmThenFnmThenRust)
{
    // The folders are created in the opposite order to the expected result, so the order comes
    // from the probe: nvm, then fnm, then rustup.
    makeDir(home(".rustup/toolchains/nightly"));
    writeText(home(".rustup/settings.toml"), "default_toolchain = \"stable\"\n");
    makeDir(home(".local/share/fnm/node-versions/v16.0.0"));
    writeText(home(".nvm/alias/default"), "18");
    makeDir(home(".nvm/versions/node/v20.11.0"));
    QStringList order;
    for (const Candidate& item : DevTools::toolchainVersionItems())
        order << item.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("Node.js v20.11.0 (nvm)"), QStringLiteral("Node.js v16.0.0 (fnm)"),
                                  QStringLiteral("Rust – toolchain nightly")}));
}

// A FIFO at any of these files once hung the scan for good; a link to
// /dev/zero or a sparse file grew memory until it ended; a property list
// nested 100,000 levels overflowed the stack. Each reads as a missing file.
TEST_F(DevToolsProducts, FilesThatAreNotWhatTheySeemReadAsMissing)
{
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::propertyList)) {
        SCOPED_TRACE(spoiled.what);
        // Each round uses a fresh home, so one kind of spoiled file cannot affect the next.
        FixtureHome round;
        makeDir(round(".nvm/versions/node/v18.19.0"));
        makeDir(round(".nvm/versions/node/v20.11.0"));
        makeDir(round(".nvm/alias"));
        spoiled.make(round(".nvm/alias/default"));
        makeDir(round(".rustup/toolchains/stable-x86_64"));
        spoiled.make(round(".rustup/settings.toml"));
        const QString derived = round("Library/Developer/Xcode/DerivedData/App-abcdef");
        makeDir(derived);
        spoiled.make(derived + "/info.plist");
        const QString archive = round("Library/Developer/Xcode/Archives/2024-03-05/App 05-03-2024.xcarchive");
        makeDir(archive);
        spoiled.make(archive + "/Info.plist");

        // No default alias: the newest version is kept. No default toolchain: none offered.
        EXPECT_EQ(names(DevTools::toolchainVersionItems()), QStringList{"Node.js v18.19.0 (nvm)"});
        const QList<Candidate> derivedItems = DevTools::derivedDataItems();
        ASSERT_EQ(derivedItems.size(), 1);
        EXPECT_EQ(derivedItems[0].name, "DerivedData › module caches");
        EXPECT_EQ(derivedItems[0].urls, QStringList{derived});
        EXPECT_EQ(names(DevTools::archiveItems()), QStringList{"Archive › App 05-03-2024"});
    }
}

// A version folder, DerivedData folder or archive that is a link out of its
// folder is passed over; one whose folder is reached through a link is not.
TEST_F(DevToolsProducts, LinksOutOfTheToolFoldersArePassedOver)
{
    ScratchDir elsewhere;
    makeDir(elsewhere("v99.0.0"));
    makeDir(elsewhere("Other.xcarchive"));
    writeTextPlist(elsewhere("Other.xcarchive/Info.plist"), {{"Name", "Other"}});
    makeDir(elsewhere("toolchains/beta-x86_64"));

    for (const char* version : {"v18.19.0", "v20.11.0"})
        makeDir(home(".nvm/versions/node/") + version);
    // If this link counted, v99.0.0 would be kept as newest and v20.11.0 offered. Passing it over
    // keeps v20.11.0. The v1.0.0 link to /usr is passed over too.
    makeSymlink(home(".nvm/versions/node/v99.0.0"), elsewhere("v99.0.0")); // would be the newest
    makeSymlink(home(".nvm/versions/node/v1.0.0"), "/usr");
    // The toolchains folder itself may be a link.
    makeSymlink(home(".rustup/toolchains"), elsewhere("toolchains"));
    writeText(home(".rustup/settings.toml"), "default_toolchain = \"stable\"\n");
    makeDir(home("Library/Developer/Xcode/DerivedData/App-abcdef"));
    makeSymlink(home("Library/Developer/Xcode/DerivedData/System-123"), "/usr");
    makeDir(home("Library/Developer/Xcode/Archives/2024-03-05/App.xcarchive"));
    makeSymlink(home("Library/Developer/Xcode/Archives/2024-03-05/Other.xcarchive"), elsewhere("Other.xcarchive"));
    // A whole day folder that links out is passed over, so Archive › App is the only archive.
    makeSymlink(home("Library/Developer/Xcode/Archives/2024-03-06"), elsewhere.path());

    EXPECT_EQ(names(DevTools::toolchainVersionItems()),
              (QStringList{"Node.js v18.19.0 (nvm)", "Rust – toolchain beta-x86_64"}));
    const QList<Candidate> derivedItems = DevTools::derivedDataItems();
    ASSERT_EQ(derivedItems.size(), 1);
    EXPECT_EQ(derivedItems[0].urls, QStringList{home("Library/Developer/Xcode/DerivedData/App-abcdef")});
    EXPECT_EQ(names(DevTools::archiveItems()), QStringList{"Archive › App"});
}
