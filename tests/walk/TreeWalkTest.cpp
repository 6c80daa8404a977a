// The parallel walking engine: what parallelism can break (each folder once,
// order restored, hard links across threads, nested and concurrent walks,
// folders vanishing mid-walk) and the descend decisions its users rely on.
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "walk/DirStream.h"
#include "walk/DiskUsage.h"
#include "walk/StopRequest.h"
#include "walk/TreeWalk.h"
#include "walk/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TestSupport;

namespace {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A deadlocked walk would hang the case until the suite's timeout; fail fast
// instead (the limit only proves that it finishes).
template <typename Work>
void finishesWithin(std::chrono::seconds limit, Work work)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread thread([&] {
        work();
        done.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the walk did not finish within " << limit.count() << " s";
        std::_Exit(1);
    }
    thread.join();
}

// Folders of a tree in the order of a sequential depth-first walk that follows
// each folder's listing order and stays on the root's device.
void sequentialPreorder(const std::string& path, dev_t device, std::vector<std::string>& out)
{
    out.push_back(path);
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DirStream dir = DirStream::fromFolder(fd.get());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = dir.next()) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const std::string& name : names) {
        const std::string child = path + '/' + name;
        struct stat st {};
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device)
            sequentialPreorder(child, device, out);
    }
}

// Many folders, few files: a wide three-level tree and one deep chain.
void buildWideTree(const QString& root)
{
    for (int a = 0; a < 14; ++a) {
        for (int b = 0; b < 14; ++b) {
            for (int c = 0; c < 14; ++c)
                QDir().mkpath(QStringLiteral("%1/a%2/b%3/c%4").arg(root).arg(a).arg(b).arg(c));
        }
    }
    QString chain = root + QStringLiteral("/chain");
    for (int i = 0; i < 150; ++i)
        chain += QStringLiteral("/d%1").arg(i);
    QDir().mkpath(chain);
    writeFile(chain + QStringLiteral("/deep.bin"), 70000);
    writeFile(root + QStringLiteral("/a3/b7/file.bin"), 30000);
    writeFile(root + QStringLiteral("/a13/top.bin"), 5000);
}

struct Visit {
    TreeWalk::Position position;
    std::string path;
    bool readable;
};

std::vector<Visit> walkCollecting(const std::vector<std::string>& roots, std::function<void(TreeWalk::Folder&)> extra = {})
{
    std::mutex mutex;
    std::vector<Visit> visits;
    TreeWalk walk;
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        if (extra)
            extra(folder);
        std::lock_guard lock(mutex);
        visits.push_back({folder.position(), std::string(folder.path()), folder.readable()});
    };
    walk.run(roots);
    std::sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) { return a.position < b.position; });
    return visits;
}

std::vector<std::string> pathsOf(const std::vector<Visit>& visits)
{
    std::vector<std::string> paths;
    for (const Visit& visit : visits)
        paths.push_back(visit.path);
    return paths;
}

}

TEST(TreeWalk, VisitsEveryFolderOnceAndPositionsRestoreTheSequentialOrder)
{
    ScratchDir dir;
    buildWideTree(dir.path());
    std::vector<std::string> expected;
    sequentialPreorder(native(dir.path()), lstatOf(dir.path()).st_dev, expected);
    ASSERT_GT(expected.size(), 3000u);

    std::atomic<std::uint64_t> progressCalls{0};
    std::mutex mutex;
    std::vector<Visit> visits;
    TreeWalk walk;
    walk.progressEvery = 100;
    walk.onProgress = [&](std::uint64_t ordinal, std::string_view) {
        EXPECT_EQ(ordinal % 100, 0u);
        ++progressCalls;
    };
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const TreeWalk::Position position = folder.position();
        // The root's entry a folder lies in: the second step of its position.
        EXPECT_EQ(folder.rootEntry(), position.size() > 1 ? position[1] : 0u) << folder.path();
        std::lock_guard lock(mutex);
        visits.push_back({position, std::string(folder.path()), folder.readable()});
    };
    walk.run({native(dir.path())});
    std::sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) { return a.position < b.position; });

    EXPECT_EQ(pathsOf(visits), expected); // each folder exactly once, in sequential order
    EXPECT_EQ(walk.counters().folders, expected.size());
    EXPECT_EQ(walk.counters().unreadable, 0u);
    EXPECT_EQ(progressCalls.load(), expected.size() / 100);
}

TEST(TreeWalk, FoldersReopenedWhenFewMayStayOpen)
{
    // Beyond the budget of open folders, a folder is opened again for its
    // subfolders: the walk must stay the same.
    TreeWalk::setOpenFolderBudgetForTesting(0);
    ScratchDir dir;
    buildWideTree(dir.path());
    std::vector<std::string> expected;
    sequentialPreorder(native(dir.path()), lstatOf(dir.path()).st_dev, expected);
    EXPECT_EQ(pathsOf(walkCollecting({native(dir.path())})), expected);
    TreeWalk::setOpenFolderBudgetForTesting(-1);
}

// A comb 5,000 levels deep (paths of 10,000 bytes, beyond PATH_MAX) with a
// tooth waiting beside each level: every entry counts, as the comb's own count
// of what it made says, under a small descriptor limit and with no folder kept
// open at all.
TEST(TreeWalk, DeepCombCountsEveryEntryWhateverTheDescriptorLimit)
{
    ScratchDir dir;
    const DeepComb comb(dir(QStringLiteral("comb")), 5000, 3);
    ASSERT_GT(comb.allocatedBytes(), 5000 * 5 * 4096 - 1);
    const auto count = [&] {
        return DiskUsage::count({native(comb.path())}, DiskUsage::Totals::oneForAll).front().bytes;
    };
    TreeWalk::setOpenFolderBudgetForTesting(0);
    EXPECT_EQ(count(), comb.allocatedBytes()) << "no folder kept open";
    TreeWalk::setOpenFolderBudgetForTesting(-1);
    {
        const DescriptorLimit limit(64);
        EXPECT_EQ(count(), comb.allocatedBytes()) << "at most 64 descriptors";
    }
}

// A folder 35 levels down bind-mounted 5 levels below itself: the cycle is
// found as near the top, and that folder is neither entered nor counted.
TEST(TreeWalk, CyclesAreFoundAtAnyDepth)
{
    ScratchDir dir;
    const QString looped = dir(QStringLiteral("tree") + QStringLiteral("/d").repeated(35));
    const QString loop = looped + QStringLiteral("/e").repeated(5) + "/loop";
    makeDir(loop);
    writeFile(looped + "/file.bin", 10000);
    const qint64 expected = FS::measure({dir("tree")}).bytes - allocated(loop);
    const Mount bind(loop, looped);
    if (!bind.mounted())
        GTEST_SKIP() << bind.why;
    EXPECT_EQ(FS::measure({dir("tree")}).bytes, expected);
}

// A walk stays on the mount where each root lies. What is mounted below is
// listed, flagged, with the status of what is mounted there, and entered only
// on request: another volume, the tree bound again inside itself, a folder and
// a file of another place bound in, and a FUSE file system that never answers,
// whose status is read without asking it anything. A root that is a mount
// point is walked like any other.
TEST(TreeWalk, MountPointsAreListedButEnteredOnlyOnRequest)
{
    ScratchDir dir;
    const QString tree = dir(QStringLiteral("tree"));
    for (const char* folder : {"/volume", "/a/cycle", "/bound", "/remote"})
        makeDir(tree + folder);
    writeFile(tree + "/file.bin", 0);
    writeFile(dir(QStringLiteral("outside/data.bin")), 5000);
    writeFile(dir(QStringLiteral("outside.bin")), 5000);
    const SilentFuse remote(tree + "/remote", SilentFuse::Requests::fail);
    if (!remote.mounted())
        GTEST_SKIP() << remote.why;
    const Mount volume(tree + "/volume", "tmpfs", "size=4m");
    const Mount cycle(tree + "/a/cycle", tree);
    const Mount bound(tree + "/bound", dir(QStringLiteral("outside")));
    const Mount boundFile(tree + "/file.bin", dir(QStringLiteral("outside.bin")));
    ASSERT_TRUE(volume.mounted() && cycle.mounted() && bound.mounted() && boundFile.mounted());
    writeFile(tree + "/volume/inside/data.bin", 1000);

    const std::string root = native(tree);
    struct Case {
        bool statEntries;
        std::set<std::string> mountPoints; // a file's status is read only with every entry's
    };
    const std::set<std::string> folders{root + "/a/cycle", root + "/bound", root + "/remote", root + "/volume"};
    std::set<std::string> all = folders;
    all.insert(root + "/file.bin");
    for (const Case& c : {Case{true, all}, Case{false, folders}}) {
        std::mutex mutex;
        std::set<std::string> mountPoints;
        TreeWalk walk;
        walk.statEntries = c.statEntries;
        walk.onFolder = [&](TreeWalk::Folder& folder) {
            const std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < folder.entries().size(); ++i) {
                const TreeWalk::Entry& entry = folder.entries()[i];
                if (entry.mountPoint)
                    mountPoints.insert(folder.entryPath(i));
                if (entry.name == "remote") {
                    EXPECT_TRUE(entry.status && S_ISDIR(entry.status->st_mode));
                }
            }
        };
        walk.run({root});
        EXPECT_EQ(mountPoints, c.mountPoints) << "statEntries " << c.statEntries;
        EXPECT_EQ(walk.counters().folders, 2u) << "the tree and a, nothing mounted";
    }

    // Entered on request, and walked from its mount point.
    const auto paths = [](const std::vector<Visit>& visits) {
        std::set<std::string> list;
        for (const Visit& visit : visits)
            list.insert(visit.path);
        return list;
    };
    const auto entered = walkCollecting({root}, [](TreeWalk::Folder& folder) {
        for (std::size_t i = 0; i < folder.entries().size(); ++i) {
            if (folder.entries()[i].name == "volume")
                folder.enter(i);
        }
    });
    EXPECT_EQ(paths(entered), (std::set<std::string>{root, root + "/a", root + "/volume", root + "/volume/inside"}));
    EXPECT_EQ(paths(walkCollecting({root + "/volume"})), (std::set<std::string>{root + "/volume", root + "/volume/inside"}));
    EXPECT_FALSE(remote.asked());
}

TEST(TreeWalk, HardLinksInFoldersOfDifferentThreadsCountOnce)
{
    ScratchDir dir;
    const QString data = dir(QStringLiteral("f0/data.bin"));
    writeFile(data, 1000000);
    qint64 folders = allocated(dir.path());
    for (int i = 0; i < 120; ++i) {
        const QString folder = dir(QStringLiteral("f%1").arg(i));
        QDir().mkpath(folder + QStringLiteral("/inner"));
        if (i > 0) {
            ASSERT_EQ(::link(QFile::encodeName(data).constData(), QFile::encodeName(folder + "/data.bin").constData()), 0);
        }
        folders += allocated(folder) + allocated(folder + QStringLiteral("/inner"));
    }
    const qint64 expected = folders + allocated(data);
    // Several walks, each with its own set: every one counts the file once.
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(FS::measure({dir.path()}).bytes, expected);
}

TEST(TreeWalk, FolderRemovedBeforeItIsOpenedIsVisitedUnreadable)
{
    ScratchDir dir;
    writeFile(dir(QStringLiteral("keep/a.bin")), 1000);
    writeFile(dir(QStringLiteral("gone/inner/b.bin")), 1000);
    const std::string root = native(dir.path());
    const auto visits = walkCollecting({root}, [&](TreeWalk::Folder& folder) {
        if (folder.depth() == 0)
            removeTree(dir(QStringLiteral("gone")));
    });
    std::map<std::string, bool> readable;
    for (const Visit& visit : visits)
        readable[visit.path] = visit.readable;
    EXPECT_EQ(readable, (std::map<std::string, bool>{{root, true}, {root + "/gone", false}, {root + "/keep", true}}));
}

TEST(TreeWalk, SubtreesRemovedWhileOtherThreadsWalkThemDoNotStopTheWalk)
{
    ScratchDir dir;
    for (int t = 0; t < 24; ++t) {
        for (int i = 0; i < 40; ++i)
            QDir().mkpath(dir(QStringLiteral("t%1/x%2/y").arg(t).arg(i)));
        writeFile(dir(QStringLiteral("t%1/x0/y/f.bin").arg(t)), 5000);
    }
    std::atomic<bool> removed{false};
    std::atomic<int> visited{0};
    finishesWithin(std::chrono::seconds(60), [&] {
        TreeWalk walk;
        walk.onFolder = [&](TreeWalk::Folder& folder) {
            ++visited;
            if (folder.path().ends_with("/t3") && !removed.exchange(true)) {
                for (int t = 4; t < 24; ++t)
                    removeTree(dir(QStringLiteral("t%1").arg(t)));
            }
        };
        walk.run({native(dir.path())});
        EXPECT_EQ(walk.counters().folders, std::uint64_t(visited.load()));
    });
    EXPECT_TRUE(removed.load());
    EXPECT_GE(visited.load(), 1 + 4 * 81); // the root and the untouched subtrees t0 to t3
    // Measuring what is left works as usual afterwards.
    EXPECT_EQ(FS::measure({dir.path()}).bytes, FS::measure({dir(QStringLiteral("t0")), dir(QStringLiteral("t1")),
                                                            dir(QStringLiteral("t2")), dir(QStringLiteral("t3"))})
                                                       .bytes
                                                   + allocated(dir.path()));
}

TEST(TreeWalk, SkipLeavesSubfoldersUnentered)
{
    ScratchDir dir;
    for (const char* path : {"a/sub", "b/sub", "c/sub", "c/other"})
        QDir().mkpath(dir(QString::fromLatin1(path)));
    const std::string root = native(dir.path());
    const auto visits = walkCollecting({root}, [&](TreeWalk::Folder& folder) {
        if (folder.depth() == 0) {
            for (std::size_t i = 0; i < folder.entries().size(); ++i) {
                if (folder.entries()[i].name == "b")
                    folder.skip(i);
            }
        }
        if (folder.path().ends_with("/c"))
            folder.skipAll();
    });
    const auto paths = pathsOf(visits);
    const std::set<std::string> visited(paths.begin(), paths.end());
    EXPECT_EQ(visited, (std::set<std::string>{root, root + "/a", root + "/a/sub", root + "/c"}));
}

TEST(TreeWalk, EntriesCarryKindsAndStatusAsAsked)
{
    ScratchDir dir;
    writeFile(dir(QStringLiteral("file.bin")), 1000);
    QDir().mkpath(dir(QStringLiteral("folder")));
    makeSymlink(dir(QStringLiteral("link")), dir(QStringLiteral("folder")));
    for (const bool statEntries : {true, false}) {
        std::map<std::string, std::pair<int, bool>> seen; // name -> kind, status read
        TreeWalk walk;
        walk.statEntries = statEntries;
        walk.onFolder = [&](TreeWalk::Folder& folder) {
            if (folder.depth() != 0)
                return;
            for (const TreeWalk::Entry& entry : folder.entries())
                seen[std::string(entry.name)] = {entry.type, entry.status != nullptr};
        };
        walk.run({native(dir.path())});
        EXPECT_EQ(seen["file.bin"].first, DT_REG);
        EXPECT_EQ(seen["link"].first, DT_LNK);
        EXPECT_EQ(seen["folder"], std::make_pair(int(DT_DIR), true)); // folders are always read
        if (statEntries) {
            EXPECT_TRUE(seen["file.bin"].second);
            EXPECT_TRUE(seen["link"].second);
        }
        EXPECT_EQ(walk.counters().folders, 2u); // the link's target is not entered again
    }
}

TEST(TreeWalk, LargeFolderHasEveryEntryReadOnce)
{
    // Thousands of entries in one folder are read by several threads at once.
    ScratchDir dir;
    const QString big = dir(QStringLiteral("big"));
    std::set<std::string> expected;
    std::set<std::string> folders;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("e%1").arg(i);
        if (i % 100 == 0) {
            QDir().mkpath(big + '/' + name + QStringLiteral("/inner"));
            folders.insert(name.toStdString());
        } else {
            writeFile(big + '/' + name, i % 3 == 0 ? 100 : 0);
        }
        expected.insert(name.toStdString());
    }
    std::mutex mutex;
    std::multiset<std::string> names;
    std::set<std::string> entered;
    bool allRead = true;
    TreeWalk walk;
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        std::lock_guard lock(mutex);
        entered.insert(std::string(folder.path()));
        if (folder.depth() != 1)
            return;
        for (const TreeWalk::Entry& entry : folder.entries()) {
            names.insert(std::string(entry.name));
            const bool folder = folders.count(std::string(entry.name)) == 1;
            allRead = allRead && entry.status && (entry.type == DT_DIR) == folder;
        }
    };
    walk.run({native(dir.path())});
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_TRUE(allRead);
    EXPECT_EQ(entered.size(), 2u + 2 * 50); // the root, big, and each subfolder with its inner folder
}

// A walk that a file system which stops answering may hold (a folder a FUSE
// server serves) shares no thread of the pool: its caller lists every folder
// and reads every entry alone, a large folder's too, and still the whole tree.
TEST(TreeWalk, AWalkThatSharesNoThreadsIsWalkedByItsCallerAlone)
{
    ScratchDir dir;
    for (int i = 0; i < 3000; ++i) {
        if (i % 100 == 0)
            makeDir(dir(QStringLiteral("big/d%1/inner").arg(i)));
        else
            writeFile(dir(QStringLiteral("big/f%1").arg(i)), 0);
    }
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::size_t folders = 0;
    std::size_t read = 0;
    TreeWalk walk;
    walk.sharesThreads = false;
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++folders;
        for (const TreeWalk::Entry& entry : folder.entries())
            read += entry.status != nullptr;
    };
    walk.run({native(dir.path())});
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(folders, 2u + 2 * 30); // the root, big, and each subfolder with its inner folder
    EXPECT_EQ(read, 1u + 3000 + 30);
}

TEST(TreeWalk, WalksStartedFromInsideVisitorsFinish)
{
    // Every folder of the first level is measured from inside the outer walk's
    // visitor, so pool threads wait on walks of their own; more of them than
    // there are pool threads.
    ScratchDir dir;
    const int count = 4 * TreeWalk::poolSize() + 3;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < 6; ++j)
            QDir().mkpath(dir(QStringLiteral("p%1/q%2/r").arg(i).arg(j)));
        writeFile(dir(QStringLiteral("p%1/q0/r/data.bin").arg(i)), 3000 + i * 4096);
    }
    const qint64 whole = FS::measure({dir.path()}).bytes;
    std::atomic<qint64> nested{0};
    finishesWithin(std::chrono::seconds(60), [&] {
        TreeWalk walk;
        walk.onFolder = [&](TreeWalk::Folder& folder) {
            if (folder.depth() == 1)
                nested += FS::measure({QFile::decodeName(QByteArray(folder.path().data(), qsizetype(folder.path().size())))}).bytes;
        };
        walk.run({native(dir.path())});
    });
    EXPECT_EQ(nested.load(), whole - allocated(dir.path()));
}

TEST(TreeWalk, ManyConcurrentMeasuresAgree)
{
    ScratchDir dir;
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 10; ++j)
            QDir().mkpath(dir(QStringLiteral("m%1/n%2").arg(i).arg(j)));
        writeFile(dir(QStringLiteral("m%1/n0/data.bin").arg(i)), 10000 + i * 1000);
    }
    ASSERT_EQ(::link(QFile::encodeName(dir(QStringLiteral("m0/n0/data.bin"))).constData(),
                     QFile::encodeName(dir(QStringLiteral("m1/twin.bin"))).constData()),
              0);
    const QStringList paths{dir(QStringLiteral("m0")), dir(QStringLiteral("m1"))};
    const qint64 whole = FS::measure({dir.path()}).bytes;
    const qint64 pair = FS::measure(paths).bytes;

    const int callers = 48;
    std::vector<qint64> results(callers * 2, -1);
    finishesWithin(std::chrono::seconds(60), [&] {
        std::barrier start(callers);
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c) {
            threads.emplace_back([&, c] {
                start.arrive_and_wait();
                results[c * 2] = FS::measure({dir.path()}).bytes;
                results[c * 2 + 1] = FS::measure(paths).bytes;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    });
    for (int c = 0; c < callers; ++c) {
        EXPECT_EQ(results[c * 2], whole);
        EXPECT_EQ(results[c * 2 + 1], pair);
    }
}

namespace {

// A root that is a link to a folder is entered only when asked, under the
// link's own path; links below the root are never followed either way.
TEST(TreeWalk, RootLinksAreFollowedOnlyWhenAsked)
{
    ScratchDir dir;
    makeDir(dir("real/sub"));
    writeFile(dir("real/sub/f"), 10);
    makeDir(dir("other/inside"));
    makeSymlink(dir("real/sub/toOther"), dir("other"));
    makeSymlink(dir("root"), dir("real"));
    for (const bool follow : {false, true}) {
        std::mutex mutex;
        std::set<std::string> visited;
        TreeWalk walk;
        walk.followRootLinks = follow;
        walk.onFolder = [&](TreeWalk::Folder& folder) {
            std::lock_guard lock(mutex);
            visited.insert(std::string(folder.path()));
        };
        walk.run({native(dir("root"))});
        if (follow)
            EXPECT_EQ(visited, (std::set<std::string>{native(dir("root")), native(dir("root/sub"))}));
        else
            EXPECT_TRUE(visited.empty());
    }
}

}

TEST(TreeWalk, StopRequestEndsTheWalkPromptly)
{
    ScratchDir dir;
    buildWideTree(dir.path());
    std::atomic<bool> raised{false};
    std::atomic<std::uint64_t> visitedAfter{0};
    TreeWalk walk;
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        if (raised.load())
            ++visitedAfter;
        else if (folder.ordinal() == 100) {
            StopRequest::raise();
            raised = true;
        }
    };
    finishesWithin(std::chrono::seconds(60), [&] { walk.run({native(dir.path())}); });
    // Each thread finishes at most the folder it had opened; no further one is opened.
    EXPECT_LE(visitedAfter.load(), std::uint64_t(TreeWalk::poolSize()) + 1);
    EXPECT_LT(walk.counters().folders, 3000u);
    // A walk started afterwards reads nothing at all.
    EXPECT_EQ(FS::measure({dir.path()}).bytes, 0);
    EXPECT_TRUE(FS::contents(dir.path(), true).isEmpty());
    StopRequest::resetForTesting();
}

namespace {

int walkThreads()
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        count += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "pulvo-walk";
    }
    return count;
}

// A joined thread can stay listed for a moment while the system ends it.
int walkThreadsLeft()
{
    for (int i = 0; i < 1000 && walkThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return walkThreads();
}

}

TEST(TreeWalk, ShutdownJoinsEveryPoolThreadAndLaterWalksStillComplete)
{
    ScratchDir dir;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b)
            writeFile(dir(QStringLiteral("a%1/b%2/f.bin").arg(a).arg(b)), 4096);
    }
    const qint64 whole = FS::measure({dir.path()}).bytes; // the pool is running from here on
    const int threads = TreeWalk::poolSize();
    ASSERT_GT(threads, 0);
    EXPECT_EQ(walkThreads(), threads);

    StopRequest::raise();
    TreeWalk::shutdownPool();
    EXPECT_EQ(walkThreadsLeft(), 0);
    EXPECT_EQ(TreeWalk::poolSize(), 0);
    TreeWalk::shutdownPool(); // a second call finds nothing to stop

    // Without the pool a walk's caller lists every folder itself.
    StopRequest::resetForTesting();
    finishesWithin(std::chrono::seconds(60), [&] { EXPECT_EQ(FS::measure({dir.path()}).bytes, whole); });
    EXPECT_EQ(walkThreads(), 0);
}

namespace {

// The folder whose listing the hook below breaks off after its first block:
// it empties and removes the folder, so the kernel fails the next read.
std::string breakingFolder;
ino_t breakingInode = 0;

void removeAfterFirstBlock(int fd, std::size_t blocksRead)
{
    struct stat st {};
    if (blocksRead != 1 || ::fstat(fd, &st) != 0 || st.st_ino != breakingInode)
        return;
    removeTree(QFile::decodeName(QByteArray::fromStdString(breakingFolder)));
}

}

TEST(TreeWalk, ListingThatBreaksOffPartWayIsNoListing)
{
    ScratchDir dir;
    const QString big = dir(QStringLiteral("big"));
    const auto makeBig = [&] {
        makeDir(big);
        for (int i = 0; i < 3000; ++i) // several blocks of names
            writeFile(big + QStringLiteral("/entry-%1").arg(i, 5, 10, QLatin1Char('0')), 0);
        breakingInode = lstatOf(big).st_ino;
    };
    breakingFolder = native(big);
    TreeWalk::setListingHookForTesting(removeAfterFirstBlock);

    // The engine visits the folder as unreadable, with no entries.
    makeBig();
    std::map<std::string, std::pair<bool, std::size_t>> seen; // path -> readable, entries
    std::mutex mutex;
    TreeWalk walk;
    walk.onFolder = [&](TreeWalk::Folder& folder) {
        std::lock_guard lock(mutex);
        seen[std::string(folder.path())] = {folder.readable(), folder.entries().size()};
    };
    walk.run({native(dir.path())});
    EXPECT_EQ(seen[native(big)], std::make_pair(false, std::size_t(0)));

    // A folder listing gives no entries, as for a folder that cannot be listed.
    makeBig();
    EXPECT_EQ(FS::contents(big, true), QStringList());
    TreeWalk::setListingHookForTesting(nullptr);
}
