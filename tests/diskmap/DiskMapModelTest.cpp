// The disk map's model on real fixture folders: which run's result is shown
// and cached, the cache and its bypass, breadcrumbs, going up, how entries are
// measured (links, hard links, mount points, hidden, empty and unreadable
// entries, a folder replaced meanwhile) and what is kept of a large folder.
#include "diskmap/DiskMapModel.h"
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "walk/StopRequest.h"
#include "walk/TreeWalk.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;
using Node = DiskMapModel::Node;

void PrintTo(const DiskMapModel::Node& node, std::ostream* out)
{
    *out << '{' << node.url.toStdString() << ", " << node.size << (node.isDir ? ", folder}" : "}");
}

namespace {

// Calls an action for every folder listed while it lives, on the thread that
// lists it, once the folder's names are read and before anything else is: the
// moment between listing and measuring.
class ListingWatch {
public:
    explicit ListingWatch(std::function<void(int folderFd)> action)
    {
        {
            const std::lock_guard lock(mutex_);
            action_ = std::move(action);
        }
        TreeWalk::setListingHookForTesting(&hook);
    }
    ~ListingWatch()
    {
        TreeWalk::setListingHookForTesting(nullptr);
        const std::lock_guard lock(mutex_);
        action_ = {};
    }
    ListingWatch(const ListingWatch&) = delete;
    ListingWatch& operator=(const ListingWatch&) = delete;

private:
    static void hook(int folderFd, std::size_t)
    {
        const std::lock_guard lock(mutex_);
        if (action_)
            action_(folderFd);
    }
    static inline std::mutex mutex_;
    static inline std::function<void(int)> action_;
};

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

    // Every entry of a folder as the model measures it for the map, none of
    // them put together with the others.
    static QList<Node> measured(const DiskMapModel& model, const QString& folder)
    {
        return model.measureLargest(folder, std::numeric_limits<qsizetype>::max()).nodes;
    }

    // The entries of a folder as measuring each path on its own gives them
    // (FS::size; a link is no folder), in the order the map has always shown
    // them: largest first, of equal size the files before the folders, each in
    // listing order.
    static QList<Node> measuredOneByOne(const QString& folder)
    {
        QList<Node> files;
        QList<Node> folders;
        for (const QString& path : FS::contents(folder, true)) {
            struct stat own {};
            const qint64 size = FS::size(path);
            if (::lstat(NativePath::encode(path)->constData(), &own) != 0 || size < 1)
                continue;
            (S_ISDIR(own.st_mode) ? folders : files).append(Node{path, size, S_ISDIR(own.st_mode)});
        }
        QList<Node> all = files + folders;
        std::stable_sort(all.begin(), all.end(), [](const Node& a, const Node& b) { return a.size > b.size; });
        return all;
    }

    static void hardLink(const QString& existing, const QString& path)
    {
        makeDir(FS::parent(path));
        ASSERT_EQ(::link(NativePath::encode(existing)->constData(), NativePath::encode(path)->constData()), 0)
            << path.toStdString();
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
    EXPECT_EQ(paths(model.cache().value(home + "/a").nodes), both);
}

TEST_F(DiskMapModelTest, EntriesAreListedLargestFirstWithHiddenOnesAndWithoutEmptyOnes)
{
    writeFile(home + "/f/sub/inner.bin", 1000000);
    writeFile(home + "/f/big.bin", 500000);
    writeFile(home + "/f/.hidden.bin", 300000);
    writeFile(home + "/f/small.bin", 10000);
    writeFile(home + "/f/empty.bin", 0);
    DiskMapModel model;
    const QList<Node> nodes = measured(model, home + "/f");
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
    EXPECT_EQ(model.nodes(), nodes);
}

TEST_F(DiskMapModelTest, ALinkToABigFolderIsAtMostASmallFile)
{
    // A long target, so that the link takes a block of its own and is shown.
    const QString target = home + "/" + QString(120, 'd');
    writeFile(target + "/large.bin", 2000000);
    makeSymlink(home + "/link", target);
    DiskMapModel model;
    const QList<Node> nodes = measured(model, home);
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

    // Not walked either: no folder of the kernel's file system is listed.
    const dev_t procDevice = lstatOf(home + "/proc").st_dev;
    int procListings = 0;
    DiskMapModel model;
    QList<Node> nodes;
    {
        const ListingWatch watch([&](int folderFd) {
            struct stat status {};
            procListings += ::fstat(folderFd, &status) == 0 && status.st_dev == procDevice;
        });
        nodes = measured(model, home);
    }
    EXPECT_EQ(procListings, 0);
    EXPECT_EQ(paths(nodes), (QStringList{home + "/volume", home + "/own.bin"}));
    EXPECT_EQ(nodes.value(0).size, volumeBytes);
    EXPECT_TRUE(nodes.value(0).isDir);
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
    const QList<Node> nodes = measured(model, home);
    ASSERT_EQ(paths(nodes), (QStringList{badDir, badFile}));
    EXPECT_EQ(nodes[0].size, allocated(badDir) + allocated(badDir + "/inner.bin"));
    EXPECT_TRUE(nodes[0].isDir);
    EXPECT_EQ(nodes[1].size, allocated(badFile));
    EXPECT_EQ(FS::displayName(nodes[0].url), QStringLiteral("bad\\xFFdir"));
    EXPECT_EQ(FS::displayPath(nodes[1].url), QStringLiteral("~/file\\xFE.bin"));
    EXPECT_EQ(paths(measured(model, badDir)), QStringList{badDir + "/inner.bin"});
}

// Far beyond PATH_MAX, under a small descriptor limit: the map counts the
// whole comb, as du -s -x does.
TEST_F(DiskMapModelTest, DeepTreesCountEveryEntry)
{
    const DeepComb comb(home + "/comb", 5000, 2);
    const DescriptorLimit limit(64);
    DiskMapModel model;
    const QList<Node> nodes = measured(model, home);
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

// A folder with more entries than the map draws: the model keeps the largest
// one by one and the others as their count and sum, in the cache too, and
// every entry still comes out as it always has, order included.
TEST_F(DiskMapModelTest, ManyEntriesKeepTheirLargestOneByOneAndTheOthersAsOneSum)
{
    const QString f = home + "/many";
    for (int i = 0; i < 200; ++i) // sizes in five steps, so that many are equal
        writeFile(f + QStringLiteral("/file%1.bin").arg(i), 4096 * (1 + i % 5));
    for (int i = 0; i < 100; ++i)
        writeFile(f + QStringLiteral("/folder%1/inner.bin").arg(i), 4096 * (i % 4));
    writeFile(f + '/' + FS::decodedPath("odd\xff.bin"), 4096 * 3);
    writeFile(f + "/empty.bin", 0);

    DiskMapModel model;
    const QList<Node> expected = measuredOneByOne(f);
    ASSERT_EQ(expected.size(), 301);
    EXPECT_EQ(measured(model, f), expected);

    model.load(f);
    model.waitForRunsForTesting();
    const QList<Node> kept = expected.mid(0, DiskMapModel::maxTiles);
    DiskMapModel::Others others;
    qint64 total = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        total += expected[i].size;
        if (i >= DiskMapModel::maxTiles) {
            ++others.count;
            others.size += expected[i].size;
        }
    }
    EXPECT_EQ(model.nodes(), kept);
    EXPECT_EQ(model.others(), (DiskMapModel::Others{181, others.size}));
    EXPECT_EQ(model.total(), total);
    EXPECT_EQ(model.cache().value(f), (DiskMapModel::Measured{kept, others}));
    EXPECT_EQ(model.measureLargest(f, 0), (DiskMapModel::Measured{{}, {301, total}}));
}

// Measured in one walk from the folder, every entry counts what measuring its
// path alone counts: a hard-linked file once within an entry however many
// threads meet it, and in each entry that holds it; links never followed; a
// volume counted where it is an entry and not below one; names that are not
// UTF-8; the folder mounted inside itself.
TEST_F(DiskMapModelTest, EachEntryCountsWhatMeasuringItsPathAloneCounts)
{
    const QString f = home + "/rich";
    writeFile(f + "/linked/data.bin", 1000000);
    qint64 linked = allocated(f + "/linked") + allocated(f + "/linked/data.bin");
    for (int i = 0; i < 64; ++i) {
        const QString d = f + QStringLiteral("/linked/d%1").arg(i);
        hardLink(f + "/linked/data.bin", d + "/e/data.bin");
        linked += allocated(d) + allocated(d + "/e");
    }
    hardLink(f + "/linked/data.bin", f + "/also/data.bin");
    hardLink(f + "/linked/data.bin", f + "/data-link.bin");
    writeFile(home + "/elsewhere/large.bin", 3000000);
    makeSymlink(f + "/links/to-large", home + "/elsewhere");
    makeSymlink(f + "/to-large-folder-with-a-long-name-" + QString(100, 'x'), home + "/elsewhere");
    writeFile(f + '/' + FS::decodedPath("bad\xff") + '/' + FS::decodedPath("inner\xfe.bin"), 300000);
    makeDir(f + "/volume");
    makeDir(f + "/deep/volume");
    makeDir(f + "/loop");
    std::optional<Mount> volume;
    std::optional<Mount> deepVolume;
    std::optional<Mount> loop;
    if (runningAsRoot()) {
        volume.emplace(f + "/volume", "tmpfs", "size=4m");
        deepVolume.emplace(f + "/deep/volume", "tmpfs", "size=4m");
        if (volume->mounted() && deepVolume->mounted()) {
            writeFile(f + "/volume/inside.bin", 1000000);
            writeFile(f + "/deep/volume/inside.bin", 1000000);
        }
        loop.emplace(f + "/loop", f);
    }
    makeSymlink(home + "/via", f);

    DiskMapModel model;
    const QList<Node> expected = measuredOneByOne(f);
    const QList<Node> nodes = measured(model, f);
    const QList<Node> throughLink = measured(model, home + "/via");

    EXPECT_EQ(nodes, expected);
    const auto sizeOf = [&nodes](const QString& path) -> qint64 {
        for (const Node& node : nodes) {
            if (node.url == path)
                return node.size;
        }
        return 0;
    };
    EXPECT_EQ(sizeOf(f + "/linked"), linked);
    EXPECT_EQ(sizeOf(f + "/also"), allocated(f + "/also") + allocated(f + "/also/data.bin"));
    EXPECT_EQ(sizeOf(f + "/data-link.bin"), allocated(f + "/data-link.bin"));
    EXPECT_EQ(sizeOf(f + "/links"), allocated(f + "/links") + allocated(f + "/links/to-large"));
    EXPECT_LT(sizeOf(f + "/to-large-folder-with-a-long-name-" + QString(100, 'x')), 100000);
    EXPECT_GT(sizeOf(f + '/' + FS::decodedPath("bad\xff")), 300000);
    if (volume && volume->mounted() && deepVolume->mounted()) {
        EXPECT_GT(sizeOf(f + "/volume"), 1000000);
        EXPECT_EQ(sizeOf(f + "/deep"), allocated(f + "/deep"));
    }
    if (loop && loop->mounted()) {
        EXPECT_GT(sizeOf(f + "/loop"), sizeOf(f + "/linked"));
    }

    ASSERT_EQ(throughLink.size(), nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(throughLink[i].url, home + "/via" + nodes[i].url.mid(f.size()));
        EXPECT_EQ(throughLink[i].size, nodes[i].size) << nodes[i].url.toStdString();
    }
}

// The folder shown, mounted again deeper inside one of its entries, closes a
// cycle and is left out there, as du -s -x on the folder leaves it out.
TEST_F(DiskMapModelTest, TheFolderMountedAgainInsideAnEntryIsLeftOutAsACycle)
{
    const QString f = home + "/cyclic";
    writeFile(f + "/a/file.bin", 100000);
    makeDir(f + "/a/loop");
    const Mount loop(f + "/a/loop", f);
    if (!loop.mounted())
        GTEST_SKIP() << loop.why;
    DiskMapModel model;
    EXPECT_EQ(measured(model, f),
              (QList<Node>{{f + "/a", allocated(f + "/a") + allocated(f + "/a/file.bin"), true}}));
}

// A folder that cannot be read counts as itself, where it is an entry and
// below one.
TEST_F(DiskMapModelTest, UnreadableFoldersCountOnlyThemselves)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads every folder";
    const QString f = home + "/closed";
    writeFile(f + "/locked/secret.bin", 200000);
    writeFile(f + "/outer/locked/secret.bin", 200000);
    writeFile(f + "/outer/open.bin", 100000);
    const qint64 locked = allocated(f + "/locked");
    const qint64 outer = allocated(f + "/outer") + allocated(f + "/outer/locked") + allocated(f + "/outer/open.bin");
    for (const char* folder : {"/locked", "/outer/locked"})
        ASSERT_EQ(::chmod(NativePath::encode(f + folder)->constData(), 0), 0);

    DiskMapModel model;
    const QList<Node> expected = measuredOneByOne(f);
    const QList<Node> nodes = measured(model, f);
    for (const char* folder : {"/locked", "/outer/locked"})
        ::chmod(NativePath::encode(f + folder)->constData(), 0755);
    EXPECT_EQ(nodes, expected);
    EXPECT_EQ(nodes, (QList<Node>{{f + "/outer", outer, true}, {f + "/locked", locked, true}}));
}

// The entries listed are the entries measured: a folder renamed away and
// replaced between its listing and the measuring of its entries is measured
// as it was listed, not as a mix of the two folders.
TEST_F(DiskMapModelTest, AFolderReplacedWhileItIsMeasuredIsMeasuredAsListed)
{
    const QString f = home + "/swapped";
    writeFile(f + "/big.bin", 1000000);
    writeFile(f + "/sub/inner.bin", 500000);
    const QList<Node> listed{{f + "/big.bin", allocated(f + "/big.bin"), false},
                             {f + "/sub", allocated(f + "/sub") + allocated(f + "/sub/inner.bin"), true}};

    DiskMapModel model;
    {
        bool replaced = false;
        const ListingWatch replace([&](int) {
            if (std::exchange(replaced, true))
                return;
            ASSERT_EQ(::rename(NativePath::encode(f)->constData(), NativePath::encode(home + "/swapped-old")->constData()), 0);
            writeFile(f + "/big.bin", 10000);
            makeDir(f + "/sub");
        });
        EXPECT_EQ(measured(model, f), listed);
    }
    ASSERT_TRUE(FS::exists(home + "/swapped-old/big.bin"));
}

// An entry gone between the listing and the reading of its status is left out.
TEST_F(DiskMapModelTest, EntriesGoneBeforeTheirStatusIsReadAreLeftOut)
{
    const QString f = home + "/vanishing";
    writeFile(f + "/stays.bin", 100000);
    writeFile(f + "/gone.bin", 200000);
    writeFile(f + "/gone-folder/inner.bin", 300000);

    DiskMapModel model;
    bool removed = false;
    const ListingWatch removal([&](int) {
        if (std::exchange(removed, true))
            return;
        removeTree(f + "/gone-folder");
        QFile::remove(f + "/gone.bin");
    });
    EXPECT_EQ(paths(measured(model, f)), QStringList{f + "/stays.bin"});
}

}

// On btrfs a subvolume has a device of its own but is no mount point. A folder
// holding one counts without it, its root's own blocks included, as du -s -x
// counts it, and the folder's own entries count the same way, so that its
// tiles add up to what its parent's map showed for it: a read-only snapshot is
// no tile of the folder that holds it. Measured from itself, the subvolume
// counts in full. (The map once showed a snapshot at the 16 KB of its root.)
TEST_F(DiskMapModelTest, AFolderHoldingASubvolumeAddsUpToItsEntries)
{
    const QString volume = home + "/volume";
    makeDir(volume);
    const BtrfsVolume btrfs(dir("btrfs.img"), volume);
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.why;
    makeDir(volume + "/data");
    makeDir(volume + "/snaps");
    btrfs.makeSubvolume(volume + "/data/sub");
    writeFile(volume + "/data/own.bin", 1000000);
    writeFile(volume + "/data/sub/inner.bin", 2000000);
    // A snapshot of the whole volume: its root holds blocks of its own, 16 KB.
    btrfs.makeSnapshot(volume, volume + "/snaps/s1");
    btrfs.makeSnapshot(volume + "/data/sub", volume + "/snaps/s2");

    DiskMapModel model;
    qint64 shown = 0;
    for (const Node& node : measured(model, volume))
        shown += node.url == volume + "/data" ? node.size : 0;
    qint64 tiles = 0;
    for (const Node& node : measured(model, volume + "/data"))
        tiles += node.size;
    EXPECT_EQ(tiles, shown);
    EXPECT_EQ(shown, FS::size(volume + "/data"));
    EXPECT_EQ(shown, duOneFileSystem(volume + "/data"));
    EXPECT_EQ(paths(measured(model, volume + "/data")), QStringList{volume + "/data/own.bin"});
    EXPECT_TRUE(measured(model, volume + "/snaps").isEmpty());
    EXPECT_EQ(FS::size(volume + "/snaps"), duOneFileSystem(volume + "/snaps"));
    EXPECT_EQ(paths(measured(model, volume + "/data/sub")), QStringList{volume + "/data/sub/inner.bin"});
    EXPECT_EQ(paths(measured(model, volume + "/snaps/s2")), QStringList{volume + "/snaps/s2/inner.bin"});
}
