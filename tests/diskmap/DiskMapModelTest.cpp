// The disk map's model on real fixture folders: which run's result is shown
// and cached, the cache and its bypass, breadcrumbs, going up, and how entries
// are measured (links, mount points, hidden and empty entries).
#include "diskmap/DiskMapModel.h"
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "walk/StopRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace TestSupport;
using Node = DiskMapModel::Node;

namespace {

class DiskMapModelTest : public ::testing::Test {
protected:
    DiskMapModelTest()
    {
        // The home folder one level down, so that its parent holds nothing else.
        makeDir(dir("home"));
        FS::Testing::setHome(dir("home"));
        home = FS::home();
    }

    QStringList paths(const QList<Node>& nodes)
    {
        QStringList list;
        for (const Node& node : nodes)
            list << node.url;
        return list;
    }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ScratchDir dir;
    QString home;
};

TEST_F(DiskMapModelTest, StartsAtTheHomeFolderWithNothingMeasured)
{
    DiskMapModel model;
    EXPECT_EQ(model.current(), home);
    EXPECT_TRUE(model.nodes().isEmpty());
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.generation(), 0);
    EXPECT_EQ(model.total(), 0);
}

TEST_F(DiskMapModelTest, OfTwoQuickLoadsOnlyTheSecondIsShownAndCached)
{
    writeFile(home + "/a/one.bin", 100000);
    writeFile(home + "/b/two.bin", 200000);
    DiskMapModel model;
    QSignalSpy nodesChanged(&model, &DiskMapModel::nodesChanged);
    model.load(home + "/a");
    model.load(home + "/b");
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.progress(), "~/b");
    EXPECT_EQ(model.generation(), 2);

    model.waitForRunsForTesting();
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(paths(model.nodes()), QStringList{home + "/b/two.bin"});
    EXPECT_EQ(model.cache().keys(), QStringList{home + "/b"});
    EXPECT_EQ(nodesChanged.count(), 1);
}

TEST_F(DiskMapModelTest, ACachedFolderIsShownAtOnceAndTheOvertakenRunIsDropped)
{
    writeFile(home + "/a/one.bin", 100000);
    writeFile(home + "/b/two.bin", 200000);
    DiskMapModel model;
    model.load(home + "/a");
    model.waitForRunsForTesting();
    const QList<Node> a = model.nodes();

    model.load(home + "/b");
    EXPECT_TRUE(model.loading());
    model.load(home + "/a");
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.nodes(), a);

    model.waitForRunsForTesting();
    EXPECT_EQ(model.current(), home + "/a");
    EXPECT_EQ(model.nodes(), a);
    EXPECT_FALSE(model.cache().contains(home + "/b"));
}

TEST_F(DiskMapModelTest, TheCacheServesLoadsUntilForceMeasuresAgain)
{
    writeFile(home + "/a/one.bin", 100000);
    DiskMapModel model;
    model.load(home + "/a");
    model.waitForRunsForTesting();
    writeFile(home + "/a/later.bin", 300000);

    QSignalSpy generation(&model, &DiskMapModel::generationChanged);
    QSignalSpy nodesChanged(&model, &DiskMapModel::nodesChanged);
    model.load(home + "/a");
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(paths(model.nodes()), QStringList{home + "/a/one.bin"});
    EXPECT_EQ(generation.count(), 1); // every load advances it, a cached one too
    EXPECT_EQ(nodesChanged.count(), 0);

    model.load(home + "/a", true);
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.nodes().isEmpty());
    EXPECT_EQ(model.progress(), "~/a");
    model.waitForRunsForTesting();
    const QStringList both{home + "/a/later.bin", home + "/a/one.bin"};
    EXPECT_EQ(paths(model.nodes()), both);
    EXPECT_EQ(paths(model.cache().value(home + "/a")), both);
}

TEST_F(DiskMapModelTest, EntriesAreListedLargestFirstWithHiddenOnesAndWithoutEmptyOnes)
{
    writeFile(home + "/f/sub/inner.bin", 1000000);
    writeFile(home + "/f/big.bin", 500000);
    writeFile(home + "/f/.hidden.bin", 300000);
    writeFile(home + "/f/small.bin", 10000);
    writeFile(home + "/f/empty.bin", 0);
    DiskMapModel model;
    const QList<Node> nodes = model.measureFolder(home + "/f");
    ASSERT_EQ(paths(nodes), QStringList({home + "/f/sub", home + "/f/big.bin", home + "/f/.hidden.bin",
                                         home + "/f/small.bin"}));
    EXPECT_TRUE(nodes[0].isDir);
    EXPECT_FALSE(nodes[1].isDir);
    qint64 sum = 0;
    for (const Node& node : nodes) {
        EXPECT_EQ(node.size, FS::size(node.url)) << node.url.toStdString();
        sum += node.size;
    }
    EXPECT_EQ(nodes[0].name(), "sub");

    model.load(home + "/f");
    model.waitForRunsForTesting();
    EXPECT_EQ(model.total(), sum);
    EXPECT_EQ(model.measureEntry(home + "/f/empty.bin"), std::nullopt);
    EXPECT_EQ(model.measureEntry(home + "/f/big.bin"), nodes[1]);
}

TEST_F(DiskMapModelTest, ALinkToABigFolderIsAtMostASmallFile)
{
    // A long target, so that the link takes a block of its own and is shown.
    const QString target = home + "/" + QString(120, 'd');
    writeFile(target + "/large.bin", 2000000);
    makeSymlink(home + "/link", target);
    DiskMapModel model;
    const QList<Node> nodes = model.measureFolder(home);
    bool linkShown = false;
    for (const Node& node : nodes) {
        if (node.url != home + "/link")
            continue;
        linkShown = true;
        EXPECT_FALSE(node.isDir);
        EXPECT_EQ(node.size, allocated(home + "/link"));
    }
    EXPECT_EQ(linkShown, allocated(home + "/link") > 0);
    ASSERT_FALSE(nodes.isEmpty());
    EXPECT_EQ(nodes.first().url, target);
    EXPECT_TRUE(nodes.first().isDir);
}

// A mounted volume counts what it holds, as du -s -x on the mount point
// counts it; the kernel's own file systems take no disk space and are left out.
TEST_F(DiskMapModelTest, MountPointsCountTheirVolumeAndKernelFileSystemsAreLeftOut)
{
    makeDir(home + "/volume");
    makeDir(home + "/proc");
    writeFile(home + "/own.bin", 20000);
    const Mount volume(home + "/volume", "tmpfs", "size=4m");
    if (!volume.mounted())
        GTEST_SKIP() << volume.why;
    const Mount proc(home + "/proc", "proc");
    if (!proc.mounted())
        GTEST_SKIP() << proc.why;
    writeFile(home + "/volume/inside.bin", 1000000);
    writeFile(home + "/volume/sub/more.bin", 300000);
    const qint64 volumeBytes = allocated(home + "/volume") + allocated(home + "/volume/inside.bin")
        + allocated(home + "/volume/sub") + allocated(home + "/volume/sub/more.bin");

    DiskMapModel model;
    const QList<Node> nodes = model.measureFolder(home);
    EXPECT_EQ(paths(nodes), (QStringList{home + "/volume", home + "/own.bin"}));
    EXPECT_EQ(nodes.value(0).size, volumeBytes);
    EXPECT_TRUE(nodes.value(0).isDir);
    EXPECT_EQ(model.measureEntry(home + "/volume"), nodes.value(0));
    EXPECT_FALSE(model.measureEntry(home + "/proc"));
    EXPECT_FALSE(model.measureEntry(QStringLiteral("/proc")));
}

// Names that are not UTF-8 are measured under their real bytes and shown with
// those bytes escaped.
TEST_F(DiskMapModelTest, NamesThatAreNotUtf8AreMeasuredUnderTheirRealPath)
{
    const QString badDir = home + '/' + FS::decodedPath("bad\xff" "dir");
    const QString badFile = home + '/' + FS::decodedPath("file\xfe.bin");
    writeFile(badDir + "/inner.bin", 500000);
    writeFile(badFile, 200000);
    ASSERT_EQ(lstatOf(home + '/' + FS::decodedPath("bad\xff" "dir")).st_mode & S_IFMT, S_IFDIR);

    DiskMapModel model;
    const QList<Node> nodes = model.measureFolder(home);
    ASSERT_EQ(paths(nodes), (QStringList{badDir, badFile}));
    EXPECT_EQ(nodes[0].size, allocated(badDir) + allocated(badDir + "/inner.bin"));
    EXPECT_TRUE(nodes[0].isDir);
    EXPECT_EQ(nodes[1].size, allocated(badFile));
    EXPECT_EQ(FS::displayName(nodes[0].url), QStringLiteral("bad\\xFFdir"));
    EXPECT_EQ(FS::displayPath(nodes[1].url), QStringLiteral("~/file\\xFE.bin"));
    EXPECT_EQ(paths(model.measureFolder(badDir)), QStringList{badDir + "/inner.bin"});
}

// Far beyond PATH_MAX, under a small descriptor limit: the map counts the
// whole comb, as du -s -x does.
TEST_F(DiskMapModelTest, DeepTreesCountEveryEntry)
{
    const DeepComb comb(home + "/comb", 5000, 2);
    const DescriptorLimit limit(64);
    DiskMapModel model;
    const QList<Node> nodes = model.measureFolder(home);
    ASSERT_EQ(paths(nodes), QStringList{comb.path()});
    EXPECT_EQ(nodes[0].size, comb.allocatedBytes());
}

TEST_F(DiskMapModelTest, BreadcrumbsStartAtHomeInsideItAndAtTheRootOutside)
{
    makeDir(home + "/a/b");
    const QString outside = dir("elsewhere");
    makeDir(outside);
    QStringList fromRoot;
    for (QString u = outside; u != "/"; u = FS::parent(u))
        fromRoot.prepend(u);
    fromRoot.prepend("/");

    DiskMapModel model;
    EXPECT_EQ(model.breadcrumbs(), QStringList{home});
    model.load(home + "/a/b");
    EXPECT_EQ(model.breadcrumbs(), QStringList({home, home + "/a", home + "/a/b"}));
    model.load(outside);
    EXPECT_EQ(model.breadcrumbs(), fromRoot);
    model.waitForRunsForTesting();
}

TEST_F(DiskMapModelTest, DotsAndTrailingSlashesShareTheStandardizedCacheEntry)
{
    writeFile(home + "/a/one.bin", 100000);
    makeDir(home + "/b");
    DiskMapModel model;
    model.load(home + "/a/");
    model.waitForRunsForTesting();
    model.load(home + "/b/../a");
    EXPECT_EQ(model.current(), home + "/a");
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.cache().size(), 1);
}

TEST_F(DiskMapModelTest, GoingUpFromHomeShowsItsParentAndStopsAtTheRoot)
{
    DiskMapModel model;
    model.goUp();
    EXPECT_EQ(model.current(), dir.path());
    EXPECT_EQ(model.breadcrumbs().first(), "/");
    model.waitForRunsForTesting();
    EXPECT_EQ(paths(model.nodes()), QStringList{home});

    // Measuring the whole root is not what this test is about: with the stop
    // request raised, no folder below it is walked.
    StopRequest::raise();
    model.load("/");
    model.waitForRunsForTesting();
    const int generation = model.generation();
    model.goUp();
    EXPECT_EQ(model.current(), "/");
    EXPECT_EQ(model.generation(), generation);
    EXPECT_EQ(model.breadcrumbs(), QStringList{"/"});
    StopRequest::resetForTesting();
}

TEST_F(DiskMapModelTest, AMissingFolderMeasuresAsEmptyAndIsCached)
{
    DiskMapModel model;
    model.load(home + "/missing");
    model.waitForRunsForTesting();
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.nodes().isEmpty());
    EXPECT_EQ(model.total(), 0);
    EXPECT_TRUE(model.cache().contains(home + "/missing"));
}

TEST_F(DiskMapModelTest, TheFolderChooserStartsAtTheFolderShownAndItsChoiceIsShown)
{
    L10n::setItalianForTesting(true);
    makeDir(home + "/picked");
    DiskMapModel model;
    model.chooseFolder(); // no chooser installed: nothing happens
    EXPECT_EQ(model.generation(), 0);

    QStringList asked;
    std::optional<QString> answer;
    model.setFolderChooser([&](const QString& directory, const QString& prompt) {
        asked << directory << prompt;
        return answer;
    });
    model.chooseFolder();
    EXPECT_EQ(asked, QStringList({home, "Mostra"}));
    EXPECT_EQ(model.generation(), 0); // cancelled

    answer = home + "/picked";
    model.chooseFolder();
    EXPECT_EQ(model.current(), home + "/picked");
    EXPECT_EQ(model.generation(), 1);
    model.waitForRunsForTesting();
}

}
