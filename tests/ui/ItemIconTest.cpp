// The icon of a result row: the tool's application (the first listed one
// that exists), else the item's own file icon, else its category's symbol.
#include "WidgetTestSupport.h"
#include "fixtures/TestSupport.h"
#include "ui/kit/Symbols.h"
#include "ui/results/ItemIcon.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace TestSupport;
using ItemIcon::Source;

namespace {

class ItemIconTest : public ::testing::Test {
protected:
    // Each test points ItemIcon's application lookups at its own scratch root, so the only bundles
    // that exist are the ones application() makes.
    ItemIconTest() { ItemIcon::setApplicationsRootForTesting(root.path()); }
    // Resets the override when the fixture ends, so one test's scratch root is not seen by the
    // next test.
    ~ItemIconTest() override { ItemIcon::setApplicationsRootForTesting({}); }

    // An application bundle with a picture the toolkit can read, or without one.
    QString application(const QString& path, bool withIcon = true)
    {
        // mid(1) drops the leading slash, so "/Applications/OrbStack.app" lands at
        // root("Applications/OrbStack.app") inside the scratch folder.
        const QString bundle = root(path.mid(1));
        makeDir(bundle + "/Contents/Resources");
        // Without an icon, CFBundleIconFile names "AppIcon" but no such file is written, so the
        // bundle exists and its picture cannot be read.
        writeTextPlist(bundle + "/Contents/Info.plist", {{"CFBundleIconFile", withIcon ? "AppIcon.png" : "AppIcon"}});
        if (withIcon) {
            // A plain 32×32 picture saved as PNG is enough for the toolkit to load a non-null icon
            // from the bundle.
            QImage picture(32, 32, QImage::Format_ARGB32);
            picture.fill(Qt::blue);
            EXPECT_TRUE(picture.save(bundle + "/Contents/Resources/AppIcon.png"));
        }
        return bundle;
    }

    // An item removed by a tool, in the docker category, with one path; only the removal varies
    // between cases, so it alone decides which applications are tried.
    static CleanItem tool(const Removal& removal)
    {
        CleanItem item(Category::docker);
        item.id = QStringLiteral("tool");
        item.name = QStringLiteral("tool");
        item.removal = removal;
        item.urls = {QStringLiteral("/var/lib/something")};
        return item;
    }

    // Declared before the scratch folder, so the widget application is built first and destroyed
    // last, outliving the bundles made inside it.
    WidgetTestApp app;
    ScratchDir root;
};

TEST_F(ItemIconTest, DockerItemsTryDockerThenOrbStackThenRancherDesktop)
{
    const CleanItem docker = tool(RemovalKind::Docker{DockerTarget::volumes});
    // With no bundle under the root, the item falls back to its category's symbol.
    EXPECT_EQ(ItemIcon::choose(docker).source, Source::symbol);

    // Rancher Desktop, last in the order, is taken while it is the only one present.
    const QString rancher = application("/Applications/Rancher Desktop.app");
    EXPECT_EQ(ItemIcon::choose(docker).source, Source::application);
    EXPECT_EQ(ItemIcon::choose(docker).path, rancher);

    // OrbStack comes before Rancher Desktop, so adding it changes the chosen path.
    const QString orbStack = application("/Applications/OrbStack.app");
    EXPECT_EQ(ItemIcon::choose(docker).path, orbStack);

    // The first application that exists is the one taken: without a readable
    // icon the item shows its category's symbol, not the next application's icon.
    application("/Applications/Docker.app", false);
    EXPECT_EQ(ItemIcon::choose(docker).source, Source::symbol);
}

TEST_F(ItemIconTest, CommandItemsAreMatchedBySimctlFirstThenByTmutil)
{
    // A removal and the applications, in order, that its icon may come from.
    struct Case {
        Removal removal;
        QStringList applications;
    };
    const QString simulator = root("Applications/Xcode.app/Contents/Developer/Applications/Simulator.app");
    const QString timeMachine = root("System/Applications/Time Machine.app");
    // The third case runs tmutil with a simctl argument and expects Simulator, so simctl in the
    // arguments is matched before the tmutil program; brew and plain files map to no application.
    const QList<Case> cases{
        {RemovalKind::Command{"/usr/bin/xcrun", {"simctl", "delete", "unavailable"}}, {simulator}},
        {RemovalKind::Command{"/usr/bin/tmutil", {"deletelocalsnapshots", "/"}}, {timeMachine}},
        {RemovalKind::Command{"/usr/bin/tmutil", {"simctl"}}, {simulator}},
        {RemovalKind::Command{"/opt/homebrew/bin/brew", {"cleanup"}}, {}},
        {RemovalKind::Ollama{"llama3:8b", "/models"}, {root("Applications/Ollama.app")}},
        {RemovalKind::Files{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemIcon::toolApplications(tool(c.removal)), c.applications) << c.applications.join(',').toStdString();

    // Only Time Machine's bundle is made, so the snapshot command's icon must come from it and not
    // from a symbol.
    application("/System/Applications/Time Machine.app");
    const ItemIcon::Choice snapshot = ItemIcon::choose(tool(RemovalKind::Command{"/usr/bin/tmutil", {"deletelocalsnapshots"}}));
    EXPECT_EQ(snapshot.source, Source::application);
    EXPECT_EQ(snapshot.path, timeMachine);
    EXPECT_FALSE(snapshot.icon.isNull());
}

TEST_F(ItemIconTest, FileItemsShowTheirOwnIconAndToolItemsNever)
{
    // A real folder on disk gives the item a file icon taken from its first path.
    makeDir(root("Caches/app"));
    CleanItem files(Category::appCaches);
    files.urls = {root("Caches/app")};
    const ItemIcon::Choice own = ItemIcon::choose(files);
    EXPECT_EQ(own.source, Source::file);
    EXPECT_EQ(own.path, root("Caches/app"));
    EXPECT_FALSE(own.icon.isNull());

    // With no paths left there is nothing to take a file icon from, so the symbol is shown.
    files.urls.clear();
    EXPECT_EQ(ItemIcon::choose(files).source, Source::symbol);

    // An Ollama model has paths, but a tool removes it: no file icon.
    CleanItem model = tool(RemovalKind::Ollama{"llama3:8b", root("models")});
    model.urls = {root("Caches/app")};
    EXPECT_EQ(ItemIcon::choose(model).source, Source::symbol);

    // The Trash item shows the Trash, not the folder its entries lie in.
    CleanItem trash(Category::trash);
    trash.urls = {root("Caches/app")};
    trash.removal = RemovalKind::EmptyTrash{};
    const ItemIcon::Choice bin = ItemIcon::choose(trash);
    EXPECT_EQ(bin.source, Source::file);
    EXPECT_EQ(bin.path, root("Caches/app"));
    // Themes differ, so the trash name is checked only when the installed theme has that icon.
    if (QIcon::hasThemeIcon(QStringLiteral("user-trash-full"))) {
        EXPECT_EQ(bin.icon.name(), QStringLiteral("user-trash-full"));
    }
}

TEST_F(ItemIconTest, EverySymbolOfTheResultsHasAThemeIconWhenTheThemeIsInstalled)
{
    // Symbols the results view draws besides the categories' own ones.
    QStringList symbols{"magnifyingglass", "magnifyingglass.circle", "xmark.circle.fill", "eye.slash", "chevron.down"};
    for (Category category : CategoryInfo::allCases())
        symbols.append(CategoryInfo::symbol(category));
    Symbols::setUpTheme();
    // "folder" serves as a probe for an installed icon theme; without one, only the mapping to a
    // non-empty theme name is checked.
    const bool themeInstalled = QIcon::hasThemeIcon(QStringLiteral("folder"));
    for (const QString& symbol : symbols) {
        const QString name = Symbols::themeName(symbol);
        ASSERT_FALSE(name.isEmpty()) << symbol.toStdString();
        EXPECT_TRUE(!themeInstalled || QIcon::hasThemeIcon(name)) << symbol.toStdString() << " " << name.toStdString();
    }
}

}
