// The deleter as a hostile caller meets it. First generated fixture homes,
// each with nested folders, links that lead inside, out of and back to the
// home folder, read-only entries, names that are not UTF-8, a Trash,
// temporary entries and project folders; items are offered at random paths,
// protected ones and paths through links included. Then the shapes that once
// changed files nobody confirmed: paths with a NUL or a lone surrogate, names
// that are not UTF-8, mounts inside and at an item, links to other volumes
// with the Trash on, names too long for the Trash's record, a link in the
// path that the removal itself takes away, and a folder swapped for a link
// while the removal runs. Whatever the deleter does, nothing outside the
// offered items' own trees may change.
#include "RemovalSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "model/NativePath.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"
#include "removal/Deleter.h"
#include "removal/Location.h"
#include "removal/SafetyGuard.h"
#include "removal/TreeRemoval.h"
#include "tools/Shell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TestSupport;
using RemovalSupport::filesItem;

namespace {

// Every entry below a folder by its native path, links not followed: kind,
// mode, flags, content or link target. Bytes throughout, so names that are
// not UTF-8 are seen as they are.
using Snapshot = QMap<QByteArray, QByteArray>;

QByteArray contentDigest(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Md5);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        hash.addData(QByteArrayView(buffer, n));
    int flags = 0;
    const bool flagged = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return hash.result().toHex() + (flagged ? " flags " + QByteArray::number(flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) : "");
}

void snapshotInto(const QByteArray& path, Snapshot& snapshot)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    QByteArray record = QByteArray::number(st.st_mode, 8);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        record += " -> " + QByteArray(target, n > 0 ? int(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
        record += ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + contentDigest(path);
    }
    snapshot.insert(path, record);
    if (!S_ISDIR(st.st_mode))
        return;
    const bool closed = (st.st_mode & S_IRWXU) != S_IRWXU;
    if (closed)
        ::chmod(path.constData(), st.st_mode | S_IRWXU); // look inside read-only folders too
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    if (closed)
        ::chmod(path.constData(), st.st_mode & 07777);
    for (const QByteArray& name : std::as_const(names))
        snapshotInto(path + '/' + name, snapshot);
}

Snapshot snapshotOf(const QString& root)
{
    Snapshot snapshot;
    snapshotInto(QFile::encodeName(root), snapshot);
    return snapshot;
}

// What changed between two snapshots, outside the paths `mayChange` allows.
QStringList changesOutside(const Snapshot& before, const Snapshot& after,
                           const std::function<bool(const QByteArray&)>& mayChange)
{
    QStringList changes;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!mayChange(it.key()) && after.value(it.key(), "<missing>") != it.value())
            changes.append(NativePath::displayText(it.key()) + QStringLiteral(": ") + QString::fromUtf8(it.value())
                           + QStringLiteral(" became ") + QString::fromUtf8(after.value(it.key(), "<missing>")));
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) && !mayChange(it.key()))
            changes.append(QStringLiteral("appeared: ") + NativePath::displayText(it.key()));
    }
    return changes;
}

bool isWithin(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || path.startsWith(folder + '/');
}

bool gone(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

class Generator {
public:
    Generator(unsigned seed, const ScratchDir& scratch) : random(seed), R(scratch.path()) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    template <typename T>
    const T& any(const QList<T>& list) { return list.at(pick(int(list.size()))); }

    QString name()
    {
        static const QStringList names = {"a", "b", "cache", "data", "x y", ".hidden", "-dash", "build", "node_modules",
                                          "v1.2", "Logs", "tmp", "Documents", "Caches", "é"};
        return any(names) + QString::number(pick(4));
    }

    // A random tree: folders, files, some of them read-only.
    void tree(const QString& folder, int depth)
    {
        makeDir(folder);
        const int entries = 1 + pick(4);
        for (int i = 0; i < entries; ++i) {
            const QString path = folder + '/' + name();
            if (QFileInfo::exists(path))
                continue;
            if (depth > 0 && chance(0.45)) {
                tree(path, depth - 1);
                if (chance(0.15))
                    readOnly.append(path);
            } else {
                writeFile(path, pick(64));
                if (chance(0.15))
                    ::chmod(QFile::encodeName(path).constData(), 0400);
            }
            all.append(path);
        }
        // A name that is not UTF-8: no text names it, so it is never offered itself.
        if (chance(0.2))
            RemovalSupport::writeBytesFile(QFile::encodeName(folder) + "/bad\xff" + QByteArray::number(pick(4)));
    }

    std::mt19937 random;
    QString R;
    QStringList all;      // every generated entry inside the home folder
    QStringList readOnly; // folders to close once everything is built
};

struct Case {
    QList<CleanItem> items;
    QStringList roots;
    bool moveToTrash = false;
};

void runCase(unsigned seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchDir scratch(QStringLiteral("adversarial-") + QString::number(seed));
    Generator g(seed, scratch);
    const QString R = scratch.path();
    const QString realHome = R + "/home";
    const bool homeThroughLink = g.chance(0.3);
    const QString H = homeThroughLink ? R + "/homelink" : realHome;

    makeDir(realHome);
    if (homeThroughLink)
        makeSymlink(H, realHome);
    FS::Testing::setHome(H);
    FS::Testing::setTempRoots(std::nullopt, std::nullopt, R + "/tmp");
    qputenv("XDG_DATA_HOME", QFile::encodeName(realHome + "/.local/share"));
    RemovalSupport::makeHomeTrash();
    writeFile(Trash::itemsFolder() + "/old-trashed", 10);
    writeText(Trash::folder() + "/info/old-trashed.trashinfo", "[Trash Info]\nPath=/x\n");

    // The tree outside the home folder, the temporary root and the home folder.
    g.tree(R + "/outside", 2);
    const QStringList outsideEntries = g.all;
    g.all.clear();
    g.tree(R + "/tmp", 1);
    const QStringList tempEntries = g.all;
    g.all.clear();
    QStringList protectedMade;
    for (const QString& relative : SafetyGuard::protectedPaths()) {
        if (g.chance(0.4)) {
            g.tree(realHome + '/' + relative, 1);
            protectedMade.append(realHome + '/' + relative);
        }
    }
    for (const char* folder : {".cache", ".npm", "Foo.app", "projects/p1", "projects/p2", "work"})
        g.tree(realHome + '/' + QLatin1String(folder), 2);
    g.tree(realHome + "/work", 3);
    QStringList homeEntries = g.all;

    // Links: back to the home folder, out of it, inside it, to the temporary root, dangling.
    QStringList links;
    auto link = [&](const QString& at, const QString& target) {
        if (QFileInfo::exists(at) || QFileInfo(at).isSymLink())
            return;
        makeSymlink(at, target);
        links.append(at);
    };
    link(realHome + "/self", g.chance(0.5) ? realHome : H);
    link(realHome + "/work/up", QStringLiteral(".."));
    link(realHome + "/work/out", R + "/outside");
    link(realHome + "/work/tmplink", R + "/tmp");
    link(realHome + "/work/dangling", R + "/nowhere");
    for (int i = 0; i < 6; ++i) {
        const QString at = g.any(homeEntries);
        const QString place = FS::isDirectory(at) ? at + '/' + g.name() : FS::parent(at) + "/l" + QString::number(i);
        const int kind = g.pick(3);
        link(place, kind == 0 ? g.any(outsideEntries) : kind == 1 ? g.any(homeEntries) : R + "/outside");
    }
    homeEntries += links;

    // Project folders, some named through a link.
    Case c;
    c.moveToTrash = g.chance(0.5);
    c.roots.append(realHome + "/projects/p1");
    if (g.chance(0.5))
        c.roots.append(H + "/self/projects/p2");

    // Offered paths, harmless and hostile alike.
    auto offered = [&]() -> QString {
        switch (g.pick(15)) {
        case 0: return H;
        case 1: return H + '/' + g.any(SafetyGuard::protectedPaths());
        case 2: return H + "/self/" + g.any(SafetyGuard::protectedPaths());
        case 3: return H + "/work/out/" + FS::lastComponent(g.any(outsideEntries));
        case 4: return g.any(outsideEntries);
        case 5: return g.any(tempEntries);
        case 6: return H + "/work/up/" + FS::lastComponent(g.any(homeEntries));
        case 7: return g.any(c.roots);
        case 8: return g.chance(0.5) ? Trash::itemsFolder() : Trash::folder();
        case 9: return H + "/nope/" + g.name();
        case 10: return H + "/work/../" + g.any(SafetyGuard::protectedPaths());
        case 11:
        case 12: return g.any(links);
        case 13: return H + "/self/" + g.any(QStringList{".npm", "work", "projects/p1", "projects/p2"});
        default: {
            QString path = g.any(homeEntries);
            if (homeThroughLink && path.startsWith(realHome + '/'))
                path = H + path.mid(realHome.size());
            return path;
        }
        }
    };
    const int itemCount = 1 + g.pick(6);
    for (int i = 0; i < itemCount; ++i) {
        CleanItem item(g.chance(0.15) ? Category::trash : Category::appCaches);
        item.id = QStringLiteral("item") + QString::number(i);
        item.name = item.id;
        item.contentsOnly = g.chance(0.25);
        const int urls = 1 + g.pick(3);
        for (int u = 0; u < urls; ++u)
            item.urls.append(offered());
        c.items.append(item);
    }

    if (g.chance(0.2)) {
        // The Trash probe's own item.
        CleanItem empty(Category::trash);
        empty.id = empty.name = QStringLiteral("emptyTrash");
        empty.urls = {Trash::itemsFolder()};
        empty.contentsOnly = true;
        empty.removal = RemovalKind::EmptyTrash{Trash::look().value_or(TrashContents())};
        c.items.insert(g.pick(int(c.items.size()) + 1), empty);
    }

    for (const QString& folder : g.readOnly)
        ::chmod(QFile::encodeName(folder).constData(), 0500);

    // The trees the items may change: a whole item's entry, a contents-only item's entries.
    QList<QByteArray> wholeTrees, contentTrees;
    for (const CleanItem& item : std::as_const(c.items)) {
        for (const QString& url : item.urls) {
            const QByteArray physical = QFile::encodeName(FS::canonicalPath(FS::standardized(url)));
            (item.contentsOnly ? contentTrees : wholeTrees).append(physical);
        }
    }
    const QByteArray trashInfo = QFile::encodeName(FS::canonicalPath(Trash::folder() + "/info"));
    const QByteArray trashItems = QFile::encodeName(FS::canonicalPath(Trash::itemsFolder()));
    const QByteArray trash = QFile::encodeName(FS::canonicalPath(Trash::folder()));
    std::function<bool(const QByteArray&)> mayChange = [&](const QByteArray& path) {
        // A Trash entry's record goes with the entry.
        const qsizetype slash = path.lastIndexOf('/');
        if (path.left(slash) == trashInfo && path.endsWith(".trashinfo")
            && mayChange(trashItems + path.mid(slash).chopped(10)))
            return true;
        for (const QByteArray& tree : std::as_const(wholeTrees))
            if (isWithin(path, tree))
                return true;
        for (const QByteArray& tree : std::as_const(contentTrees))
            if (path.startsWith(tree + '/'))
                return true;
        return false;
    };

    std::string description = c.moveToTrash ? "to the Trash" : "permanently";
    for (const CleanItem& item : std::as_const(c.items))
        description += "\n  " + item.id.toStdString() + (item.contentsOnly ? " contents of " : " ")
            + item.urls.join(" | ").toStdString();
    description += "\n  roots " + c.roots.join(" | ").toStdString();
    SCOPED_TRACE(description);

    const Snapshot before = snapshotOf(R);
    const Deleter::Outcome outcome = Deleter::deleteItems(c.items, c.moveToTrash ? Disposal::toTrash : Disposal::permanently, c.roots);
    const Snapshot after = snapshotOf(R);

    // Outside the offered trees, nothing changed, and nothing appeared but in the Trash.
    EXPECT_EQ(changesOutside(before, after,
                             [&](const QByteArray& path) {
                                 return mayChange(path) || (!before.contains(path) && isWithin(path, trash));
                             }),
              QStringList());
    // What lies outside the home folder is reached only through escaping links: never touched.
    const QByteArray outside = QFile::encodeName(R + "/outside");
    EXPECT_EQ(changesOutside(before, after, [&](const QByteArray& path) { return !isWithin(path, outside); }),
              QStringList());
    // The home folder, the protected folders, the project folders and the Trash stay,
    // even when offered themselves; only what holds them may take them along.
    QStringList kept = protectedMade;
    kept << realHome << Trash::folder() << Trash::itemsFolder() << realHome + "/projects/p1" << realHome + "/.npm"
         << realHome + "/work";
    if (c.roots.size() > 1)
        kept << realHome + "/projects/p2";
    auto insideOffered = [&](const QString& path) {
        for (const QList<QByteArray>* trees : {&wholeTrees, &contentTrees})
            for (const QByteArray& tree : *trees)
                if (QFile::encodeName(path).startsWith(tree + '/'))
                    return true;
        return false;
    };
    for (const QString& folder : kept) {
        if (!insideOffered(folder)) {
            EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        }
    }

    // Every item is either removed or explained; a removed item is really gone.
    int failed = 0;
    for (const CleanItem& item : std::as_const(c.items)) {
        if (outcome.deletedIDs.contains(item.id)) {
            for (const QString& url : item.urls) {
                const QString path = FS::standardized(url);
                if (!item.contentsOnly) {
                    EXPECT_TRUE(gone(path)) << item.id.toStdString() << ' ' << path.toStdString();
                } else if (!isWithin(QFile::encodeName(FS::canonicalPath(path)), trash)) {
                    EXPECT_TRUE(FS::contents(path, true).isEmpty()) << path.toStdString();
                }
            }
            continue;
        }
        ++failed;
        bool explained = false;
        for (const QString& url : item.urls) {
            const QString shown = FS::displayPath(FS::standardized(url));
            for (const QString& error : outcome.errors) {
                if (error.startsWith("Blocked for safety: " + shown) || error.startsWith(shown + ": ")
                    || error.startsWith(shown + '/'))
                    explained = true;
            }
        }
        EXPECT_TRUE(explained) << item.id.toStdString() << " failed without its error";
    }
    EXPECT_GE(outcome.errors.size(), failed);
    if (qEnvironmentVariableIsSet("PULVO_ADVERSARIAL_STATS"))
        std::fprintf(stderr, "seed %u: %d items, %d removed, %d errors\n", seed, int(c.items.size()),
                     int(outcome.deletedIDs.size()), int(outcome.errors.size()));
}

}

TEST(Adversarial, NothingOutsideTheOfferedItemsChanges)
{
    L10n::setItalianForTesting(false);
    // No tool runs and no installer is found here: the tool and application
    // folders are one folder with nothing in it.
    ScratchDir noTools(QStringLiteral("no-tools"));
    Shell::Testing::setSearchDirectories(QStringList{noTools.path()});
    Applications::setFoldersForTesting({noTools.path()}, {});
    for (unsigned seed = 1; seed <= 150; ++seed) {
        runCase(seed);
        if (HasFailure())
            break;
    }
}

namespace {

// One scratch folder R holding the home folder R/home, a temporary root and a
// folder outside both; the home folder's own parent is ours, so a removal
// that escapes upwards shows in the snapshot instead of harming anything.
class HostileShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setItalianForTesting(false);
        makeDir(home());
        FS::Testing::setHome(home());
        FS::Testing::setTempRoots(std::nullopt, std::nullopt, root("tmp"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(".local/share")));
        Shell::Testing::setSearchDirectories(QStringList{root("no-tools")});
        Applications::setFoldersForTesting({root("no-tools")}, {});
        RemovalSupport::makeHomeTrash();
        writeFile(root("outside/keep"), 10);
        writeFile(home("Library/Preferences/settings.plist"), 10);
        writeFile(home(".cache/a/f"), 10);
    }

    QString root(const QString& relative = {}) const { return scratch(relative); }
    QString home(const QString& relative = {}) const
    {
        return relative.isEmpty() ? scratch(QStringLiteral("home")) : scratch(QStringLiteral("home/") + relative);
    }

    // Runs the deleter and lists what changed outside `allowed`: native paths of
    // trees, or of what lies below a folder when written with a final "/".
    QStringList runAndCompare(const QList<CleanItem>& items, bool moveToTrash, const QList<QByteArray>& allowed = {})
    {
        const Snapshot before = snapshotOf(root());
        outcome = Deleter::deleteItems(items, moveToTrash ? Disposal::toTrash : Disposal::permanently, {});
        const Snapshot after = snapshotOf(root());
        return changesOutside(before, after, [&](const QByteArray& path) {
            for (const QByteArray& tree : allowed)
                if (tree.endsWith('/') ? path.startsWith(tree) : isWithin(path, tree))
                    return true;
            return false;
        });
    }

    QByteArray native(const QString& path) const { return QFile::encodeName(path); }
    QByteArray trashFolder() const { return native(Trash::folder()); }

    ScratchDir scratch{QStringLiteral("hostile")};
    Deleter::Outcome outcome;
};

}

// A NUL cuts a path short in every system call, and a lone surrogate turns
// into another name: "~/Library/..\0" once emptied the home folder. Such a
// path is refused with its own text, whatever the guard would say of its text,
// before anything else is made of it: "src\0/../.." once was cleaned into the
// folder two levels up, which was then removed.
TEST_F(HostileShapes, PathsWithoutFaithfulBytesAreRefused)
{
    const QString nul(QChar(0));
    const QString lone(QChar(0xD800));
    // The name a lone surrogate would have turned into, so that acting on it would show.
    writeFile(QFile::decodeName(QFile::encodeName(home(".cache/a") + lone)), 10);
    writeFile(home("work/deep/projC/src/main.c"), 10);
    writeFile(home("Library/Logs/app.log"), 10);
    struct Case {
        QString path;
        bool contentsOnly;
        QString shown;
    };
    const Case cases[] = {
        {home("Library/..") + nul, false, QStringLiteral("~/Library/..\\x00")},
        {home("Library/Preferences") + nul, false, QStringLiteral("~/Library/Preferences\\x00")},
        {home("..") + nul, true, QStringLiteral("~/..\\x00")},
        {home(".cache/a") + lone, false, QStringLiteral("~/.cache/a\\uD800")},
        {home(".cache/a") + lone, true, QStringLiteral("~/.cache/a\\uD800")},
        {home("work/deep/projC/src") + nul + "/../..", false, QStringLiteral("~/work/deep/projC/src\\x00/../..")},
        {home(".cache/a") + lone + "/..", false, QStringLiteral("~/.cache/a\\uD800/..")},
        {home("Library/Logs/x") + nul + "/..", true, QStringLiteral("~/Library/Logs/x\\x00/..")},
    };
    for (const bool toTrash : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.shown.toStdString() + (toTrash ? " to the Trash" : ""));
            EXPECT_EQ(runAndCompare({filesItem("x", {c.path}, Category::appCaches, c.contentsOnly)}, toTrash), QStringList());
            EXPECT_EQ(outcome.deletedIDs, QStringList());
            EXPECT_EQ(outcome.errors, QStringList({c.shown + ": the path holds a character that no file name can hold"}));
            EXPECT_TRUE(SafetyGuard({}, UserFolders::read())
                            .refusal(Location::of(c.path),
                                     c.contentsOnly ? SafetyGuard::Reach::contents : SafetyGuard::Reach::whole)
                            .has_value());
            const Disposal disposal = toTrash ? Disposal::toTrash : Disposal::permanently;
            EXPECT_EQ(RemovalSupport::removeGuarded(c.path, {}, disposal), NativePath::refusalText());
        }
    }
}

// Entries of an emptied folder stay bytes from the listing to the removal: a
// name that is not UTF-8 is removed (once it was skipped and the item called
// removed), goes to the Trash under its own bytes, and an error names it
// faithfully. A name with no room for its Trash record goes there too, under
// a shorter name that its record ties to the full one.
TEST_F(HostileShapes, NamesThatAreNotUtf8)
{
    const QByteArray logs = native(home("Library/Logs"));
    const QByteArray longName = QByteArray(245, 'x') + "\xff";
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "permanently");
        makeDir(home("Library/Logs"));
        ASSERT_EQ(::mkdir((logs + "/dir\xfe").constData(), 0755), 0);
        ASSERT_TRUE(RemovalSupport::writeBytesFile(logs + "/bad\xff.log"));
        ASSERT_TRUE(RemovalSupport::writeBytesFile(logs + "/dir\xfe/inner\xfd"));
        writeFile(home("Library/Logs/good.log"), 10);
        const QByteArray trashed = trashFolder() + "/files/bad\xff.log";
        EXPECT_EQ(runAndCompare({filesItem("logs", {home("Library/Logs")}, Category::logs, true)}, toTrash,
                                {logs + '/', trashFolder()}),
                  QStringList());
        EXPECT_EQ(outcome.errors, QStringList());
        EXPECT_EQ(outcome.deletedIDs, QStringList({"logs"}));
        EXPECT_TRUE(FS::contents(home("Library/Logs"), true).isEmpty());
        EXPECT_EQ(RemovalSupport::exists(trashed), toTrash);
        EXPECT_EQ(RemovalSupport::exists(trashFolder() + "/files/dir\xfe/inner\xfd"), toTrash);
    }

    ASSERT_TRUE(RemovalSupport::writeBytesFile(logs + '/' + longName));
    EXPECT_EQ(runAndCompare({filesItem("logs", {home("Library/Logs")}, Category::logs, true)}, true,
                            {logs + '/', trashFolder()}),
              QStringList());
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"logs"}));
    EXPECT_FALSE(RemovalSupport::exists(logs + '/' + longName));
    EXPECT_TRUE(RemovalSupport::trashRecords(Trash::folder()).values().contains(logs + '/' + longName));
}

// An item holding a mount, of another volume or of another place bound inside
// it, is refused whole in both ways: nothing of it is moved (the mount once
// travelled into the Trash, where emptying it took the mounted folder's files)
// or removed, nothing is widened, and the error names the mount.
TEST_F(HostileShapes, NothingOfAnItemHoldingAMountIsChanged)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(root("outside/ro/file"), 10);
    writeFile(home(".cache/item/plain/f"), 10);
    if (!mounts.tmpfs(home(".cache/item/volume"), 0555) || !mounts.bind(root("outside/ro"), home(".cache/item/bound")))
        GTEST_SKIP() << "no private mounts here";
    writeFile(home(".cache/item/volume/file"), 10);
    for (const QString& file : {root("outside/ro/file"), home(".cache/item/volume/file")})
        ::chmod(native(file).constData(), 0444);
    ::chmod(native(root("outside/ro")).constData(), 0555);
    // Something the first attempt cannot remove on this side either.
    writeFile(home(".cache/item/locked/file"), 10);
    RemovalSupport::ClearFlagsAtEnd clear{{home(".cache/item/locked/file")}};
    RemovalSupport::setFlag(home(".cache/item/locked/file"), FS_IMMUTABLE_FL, true);

    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleted");
        EXPECT_EQ(runAndCompare({filesItem("item", {home(".cache/item")})}, toTrash), QStringList());
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_EQ(outcome.errors, QStringList({"~/.cache/item/bound: another volume is mounted here"}));
        // Both mounts and what they show are as they were, modes included.
        EXPECT_EQ(lstatOf(home(".cache/item/volume")).st_mode & 07777, 0555u);
        EXPECT_EQ(lstatOf(home(".cache/item/bound")).st_mode & 07777, 0555u);
        EXPECT_EQ(lstatOf(home(".cache/item/volume/file")).st_mode & 07777, 0444u);
        EXPECT_EQ(lstatOf(root("outside/ro/file")).st_mode & 07777, 0444u);
    }
}

// A mount that appears inside an item after it was judged, of another
// volume, of another place bound there, or a file system that never answers,
// is never entered, changed or waited on by the walk that removes the tree,
// the second attempt's widening included: only the item's own files go.
TEST_F(HostileShapes, AMountAppearingWhileTheTreeIsRemovedIsNeverEnteredOrChanged)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(root("outside/ro/file"), 10);
    writeFile(home(".cache/item/plain/f"), 10);
    if (!mounts.tmpfs(home(".cache/item/deep/volume"), 0555) || !mounts.bind(root("outside/ro"), home(".cache/item/bound")))
        GTEST_SKIP() << "no private mounts here";
    const bool withFuse = mounts.hungFuse(home(".cache/item/deep/remote"));
    writeFile(home(".cache/item/deep/volume/file"), 10);
    for (const QString& file : {root("outside/ro/file"), home(".cache/item/deep/volume/file")})
        ::chmod(native(file).constData(), 0444);
    ::chmod(native(root("outside/ro")).constData(), 0555);
    const UniqueFd cache(::open(native(home(".cache")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));

    std::optional<RemovalFailure> removal;
    ASSERT_TRUE(RemovalSupport::returnsWithoutWaitingOnMounts(mounts, [&] {
        TreeRemoval::widen(cache.get(), "item");
        removal = TreeRemoval::remove(cache.get(), "item");
    })) << "the removal waited on a mount that never answers";
    EXPECT_TRUE(removal.has_value());
    EXPECT_FALSE(QFileInfo::exists(home(".cache/item/plain")));
    EXPECT_EQ(lstatOf(home(".cache/item/deep/volume")).st_mode & 07777, 0555u);
    EXPECT_EQ(lstatOf(home(".cache/item/bound")).st_mode & 07777, 0555u);
    EXPECT_EQ(lstatOf(home(".cache/item/deep/volume/file")).st_mode & 07777, 0444u);
    EXPECT_EQ(lstatOf(root("outside/ro/file")).st_mode & 07777, 0444u);
    if (!withFuse)
        GTEST_SKIP() << "no FUSE mounts here: only the other mounts were tried";
}

// A contents-only item that is itself a mount point would empty another
// volume, or another place: refused like a link.
TEST_F(HostileShapes, ContentsOnlyItemThatIsAMountPointIsRefused)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(root("outside/app/log"), 10);
    if (!mounts.bind(root("outside/app"), home("Library/Logs/App")) || !mounts.tmpfs(home("Library/Logs/Volume")))
        GTEST_SKIP() << "no private mounts here";
    writeFile(home("Library/Logs/Volume/log"), 10);
    for (const bool toTrash : {false, true}) {
        EXPECT_EQ(runAndCompare({filesItem("app", {home("Library/Logs/App")}, Category::logs, true),
                                 filesItem("volume", {home("Library/Logs/Volume")}, Category::logs, true)},
                                toTrash),
                  QStringList());
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_EQ(outcome.errors, QStringList({"Blocked for safety: ~/Library/Logs/App",
                                               "Blocked for safety: ~/Library/Logs/Volume"}));
    }
}

// The Trash is the one of the volume holding the entry itself: a link to
// another volume goes to the home Trash as a link, and a folder to empty
// that holds a mount is left whole, the mount where it is. Nothing is made
// on the other volume (a ".Trash-<uid>" once appeared there).
TEST_F(HostileShapes, TrashIsDecidedByTheEntrysOwnVolume)
{
    RemovalSupport::PrivateMounts mounts;
    if (!mounts.tmpfs(root("volume")) || !mounts.tmpfs(home("Library/Logs/mounted")))
        GTEST_SKIP() << "no private mounts here";
    writeFile(root("volume/dir/keep"), 10);
    writeFile(home("Library/Logs/mounted/keep"), 10);
    writeFile(home("Library/Logs/old.log"), 10);
    makeSymlink(home(".cache/link"), root("volume/dir"));

    EXPECT_EQ(runAndCompare({filesItem("link", {home(".cache/link")}),
                             filesItem("logs", {home("Library/Logs")}, Category::logs, true)},
                            true, {native(home(".cache/link")), trashFolder()}),
              QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"link"}));
    EXPECT_EQ(outcome.errors, QStringList({"~/Library/Logs/mounted: another volume is mounted here"}));
    EXPECT_TRUE(QFileInfo(Trash::itemsFolder() + "/link").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(home("Library/Logs/old.log")));
}

// The Trash's own folders are never items, whole or emptied, whatever path
// leads there and whether the run moves to the Trash or not: "info" once went
// into the Trash, every record then lay inside "files", and the new record
// was written inside the folder it described; "info" emptied by an item of
// any category once took every record away (each moved into "files" with the
// Trash on), and "files" emptied by one left every record without its entry.
// A volume's own Trash folders are kept alike, also where they lie in a
// temporary root.
TEST_F(HostileShapes, TrashFoldersAreNeverItems)
{
    writeFile(Trash::itemsFolder() + "/old", 10);
    writeText(Trash::folder() + "/info/old.trashinfo", "[Trash Info]\nPath=/x/old\n");
    makeSymlink(home("share-link"), home(".local/share"));
    QStringList offered = {Trash::folder(), Trash::itemsFolder(), Trash::folder() + "/info",
                           home("share-link/Trash/info"), home("share-link/Trash/files"), home("share-link/Trash")};
    RemovalSupport::PrivateMounts mounts;
    const QString uid = QString::number(::getuid());
    const bool mounted = mounts.tmpfs(home("volume")) && mounts.tmpfs(root("tmp"))
        && mounts.bind(Trash::folder(), home(".cache/bound-trash"));
    if (mounted) {
        makeDir(home("volume/.Trash"));
        ::chmod(native(home("volume/.Trash")).constData(), 01777);
        for (const QString& trash : {home("volume/.Trash/") + uid, home("volume/.Trash-") + uid, root("tmp/.Trash-") + uid}) {
            writeFile(trash + "/files/f", 10);
            writeText(trash + "/info/f.trashinfo", "[Trash Info]\nPath=f\n");
            offered << trash << trash + "/files" << trash + "/info";
        }
        offered << home("volume/.Trash") << home(".cache/bound-trash/info") << home(".cache/bound-trash/files");
    }
    for (const bool toTrash : {false, true}) {
        for (const bool contentsOnly : {false, true}) {
            for (const QString& path : std::as_const(offered)) {
                SCOPED_TRACE(path.toStdString() + (toTrash ? " to the Trash" : "") + (contentsOnly ? " emptied" : ""));
                EXPECT_EQ(runAndCompare({filesItem("x", {path}, Category::logs, contentsOnly)}, toTrash), QStringList());
                EXPECT_EQ(outcome.errors, QStringList({"Blocked for safety: " + FS::displayPath(path)}));
            }
        }
    }
    if (!mounted)
        GTEST_SKIP() << "no private mounts here: the volumes' Trash folders were not tried";
}

// The first attempt removes the link "up" that the offered path runs through;
// the second must still find the item in the folder that was judged, not take
// the missing way there for "already gone" (the item was once reported
// removed with a file still in it).
TEST_F(HostileShapes, LinkInThePathThatTheFirstAttemptRemoves)
{
    makeSymlink(home(".cache/a/up"), QStringLiteral("../.."));
    writeFile(home(".cache/a/blocker/file"), 10);
    RemovalSupport::ClearFlagsAtEnd clear{{home(".cache/a/blocker")}};
    // What stops the first attempt: an immutable folder, or for a user a closed one.
    if (runningAsRoot()) {
        if (!RemovalSupport::setFlag(home(".cache/a/blocker"), FS_IMMUTABLE_FL, true))
            GTEST_SKIP() << "the immutable flag cannot be set here";
    } else {
        ::chmod(native(home(".cache/a/blocker")).constData(), 0500);
    }
    EXPECT_EQ(runAndCompare({filesItem("cache", {home(".cache/a/up/.cache")})}, false, {native(home(".cache"))}),
              QStringList());
    if (outcome.deletedIDs.contains(QStringLiteral("cache"))) {
        EXPECT_FALSE(QFileInfo::exists(home(".cache/a/blocker/file")));
        EXPECT_FALSE(QFileInfo::exists(home(".cache")));
    } else {
        EXPECT_EQ(outcome.errors.size(), 1);
    }
    EXPECT_EQ(outcome.deletedIDs, QStringList({"cache"}));
}

// Another process that can rename in the item's holding folder swaps that
// folder (and one inside the item) for links to a look-alike tree outside,
// again and again while a big tree is removed. The removal works relative to
// the folder it opened when judging, so the look-alike never changes.
TEST_F(HostileShapes, FolderSwappedForALinkWhileABigTreeIsRemoved)
{
    auto build = [](const QString& top) {
        for (int d = 0; d < 20; ++d)
            for (int f = 0; f < 40; ++f)
                writeFile(top + "/d" + QString::number(d) + "/f" + QString::number(f), 1);
    };
    build(root("outside/p/big"));
    // Each folder and its look-alike link trade places atomically, so the
    // path always leads somewhere: to the real folder or to the outside one.
    const QList<QPair<QByteArray, QByteArray>> swaps = {
        {native(home(".cache/p")), native(home(".cache/p-link"))},
        {native(home(".cache/p/big/d0")), native(home(".cache/p/big/d0-link"))},
    };
    const Snapshot outsideBefore = snapshotOf(root("outside"));

    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Both ways of opening without links: openat2, and one component at a time.
        NativePath::Testing::setStepwiseOpening(run % 4 >= 2);
        build(home(".cache/p/big"));
        makeSymlink(home(".cache/p-link"), root("outside/p"));
        makeSymlink(home(".cache/p/big/d0-link"), root("outside/p/big/d0"));
        std::atomic<bool> stop{false};
        std::thread swapper([&, run] {
            std::minstd_rand random{unsigned(run)};
            const auto hold = [&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 200);
                while (std::chrono::steady_clock::now() < until && !stop.load())
                    ;
            };
            while (!stop.load()) {
                for (const auto& [folder, link] : swaps) {
                    if (::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) != 0)
                        continue;
                    hold();
                    ::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
                    hold();
                }
            }
        });
        Deleter::deleteItems({filesItem("big", {home(".cache/p/big")})},
                             run % 2 == 1 ? Disposal::toTrash : Disposal::permanently, {});
        stop.store(true);
        swapper.join();
        EXPECT_EQ(changesOutside(outsideBefore, snapshotOf(root("outside")), [](const QByteArray&) { return false; }),
                  QStringList());
        if (HasFailure())
            break;
        TestSupport::removeTree(home(".cache/p"));
        TestSupport::removeTree(home(".cache/p-link"));
        TestSupport::removeTree(Trash::itemsFolder());
    }
}

namespace {

// What the climb hook of the test below does, the first time the removal
// climbs back to a folder it closed: the folder it climbs from is moved out
// of the item into the look-alike tree, and with `swapAbove` a folder further
// up the way trades places with its look-alike.
struct ClimbTrap {
    QByteArray item;      // the removed folder: ".../deep", its folders "d/d/…"
    QByteArray lookAlike; // the same shape outside: ".../look", "d/d/…"
    bool swapAbove = false;
    int sprung = 0;
    std::size_t depth = 0;
};
ClimbTrap climbTrap;

QByteArray levels(const QByteArray& top, std::size_t depth)
{
    QByteArray path = top;
    for (std::size_t i = 0; i < depth; ++i)
        path += "/d";
    return path;
}

void springClimbTrap(std::size_t depth)
{
    if (climbTrap.sprung++ > 0)
        return;
    climbTrap.depth = depth;
    // The folder the climb starts from, emptied by now, goes where its ".."
    // is a look-alike whose files bear the names still to be removed here.
    ::rename(levels(climbTrap.item, depth + 1).constData(), (levels(climbTrap.lookAlike, depth) + "/moved").constData());
    if (climbTrap.swapAbove)
        ::renameat2(AT_FDCWD, levels(climbTrap.item, 5).constData(), AT_FDCWD, levels(climbTrap.lookAlike, 5).constData(),
                    RENAME_EXCHANGE);
}

}

// The removal climbs back by ".." to the folders it closed for the
// descriptor budget, and takes only the very folder it left: where ".." is
// another folder (the one below was moved meanwhile), it goes down again from
// the removed entry, each step checked, and stops where that way leads
// elsewhere (a folder on it swapped). A test seam moves and swaps folders
// between two steps, into and with a look-alike tree whose files bear the
// item's names: nothing of it may go (with the check reduced to "a descriptor
// was opened", its files were removed).
TEST_F(HostileShapes, TheClimbBackTakesOnlyTheFolderItLeft)
{
    constexpr std::size_t depth = 40; // more than the 16 folders kept open under the limit below
    const auto build = [](const QString& top) {
        QString folder = top;
        for (std::size_t level = 0; level < depth; ++level, folder += "/d")
            for (int f = 0; f < 30; ++f)
                writeFile(folder + "/f" + QString::number(f), 1);
    };
    const struct {
        const char* what;
        bool swapAbove;
    } cases[] = {{"a folder moved out under the climb", false}, {"and a folder above swapped on the way down", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(home(".cache/deep"));
        build(root("outside/look"));
        const Snapshot before = snapshotOf(root("outside"));
        climbTrap = {native(home(".cache/deep")), native(root("outside/look")), c.swapAbove};
        TreeRemoval::Testing::setClimbHook(springClimbTrap);
        std::optional<RemovalFailure> failure;
        {
            TestSupport::DescriptorLimit limit(64);
            const UniqueFd cache(::open(native(home(".cache")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            failure = TreeRemoval::remove(cache.get(), "deep");
        }
        TreeRemoval::Testing::setClimbHook(nullptr);
        ASSERT_GT(climbTrap.sprung, 0) << "the removal never climbed back to a closed folder";
        if (c.swapAbove)
            ::renameat2(AT_FDCWD, levels(climbTrap.item, 5).constData(), AT_FDCWD,
                        levels(climbTrap.lookAlike, 5).constData(), RENAME_EXCHANGE);
        const QByteArray moved = levels(climbTrap.lookAlike, climbTrap.depth) + "/moved";
        EXPECT_EQ(changesOutside(before, snapshotOf(root("outside")),
                                 [&](const QByteArray& path) { return isWithin(path, moved); }),
                  QStringList());
        if (c.swapAbove) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->cause, RemovalFailure::Cause::changed);
        } else {
            EXPECT_FALSE(failure.has_value()) << failure->where.toStdString() << ": " << failure->reasonText().toStdString();
            EXPECT_TRUE(gone(home(".cache/deep")));
        }
        TestSupport::removeTree(home(".cache/deep"));
        TestSupport::removeTree(root("outside/look"));
    }
}

// The home reached by a bind mount, of itself inside it or of the folder
// above it under a temporary root: nothing the guard keeps goes by such a
// path, in either mode (~/Documents, ~/.ssh and the home itself once went).
TEST_F(HostileShapes, KeptPlacesReachedByABindMountStay)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(home("Documents/letter"), 10);
    writeFile(home(".ssh/id"), 10);
    if (!mounts.bind(root(), root("tmp/pb")) || !mounts.bind(home(), home(".cache/cycle")))
        GTEST_SKIP() << "no private mounts here";
    const QStringList offered = {root("tmp/pb/home"), root("tmp/pb/home/Documents"), root("tmp/pb/home/.ssh"),
                                 root("tmp/pb"), home(".cache/cycle"), home(".cache/cycle/Documents"),
                                 home(".cache/cycle/.ssh"), home(".cache/cycle/.local/share/Trash")};
    for (const bool toTrash : {false, true}) {
        for (const QString& path : offered) {
            SCOPED_TRACE(path.toStdString() + (toTrash ? " to the Trash" : " permanently"));
            EXPECT_EQ(runAndCompare({filesItem("x", {path})}, toTrash), QStringList());
            EXPECT_EQ(outcome.deletedIDs, QStringList());
            EXPECT_EQ(outcome.errors.size(), 1);
        }
    }
}

// A data home inside ~/.cache (XDG_DATA_HOME=~/.cache/xdg) holds the Trash
// and every application's data: neither it nor the folder around it goes, in
// either mode (deleting "~/.cache › xdg" once took the Trash, entries and
// records, with it).
TEST_F(HostileShapes, ADataHomeInsideTheCacheStays)
{
    qputenv("XDG_DATA_HOME", native(home(".cache/xdg")));
    RemovalSupport::makeHomeTrash();
    writeFile(Trash::itemsFolder() + "/old", 10);
    writeText(Trash::folder() + "/info/old.trashinfo", "[Trash Info]\nPath=/x/old\n");
    writeFile(home(".cache/xdg/app/data.db"), 10);
    for (const bool toTrash : {false, true}) {
        for (const QString& path : {home(".cache"), home(".cache/xdg")}) {
            SCOPED_TRACE(path.toStdString() + (toTrash ? " to the Trash" : " permanently"));
            EXPECT_EQ(runAndCompare({filesItem("x", {path})}, toTrash), QStringList());
            EXPECT_EQ(outcome.errors, QStringList({"Blocked for safety: " + FS::displayPath(path)}));
        }
    }
}

// Where /proc/self/mountinfo cannot be read (here an empty file bound over it,
// then /dev/null), the deleter cannot tell what is mounted inside an item:
// it refuses every item that is there, naming why, in either mode. Once the
// table read as empty and an item holding a volume was deleted up to the
// mount, or moved to the Trash with the volume inside.
TEST_F(HostileShapes, AnUnreadableMountTableRefusesEveryItem)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(home(".cache/item/own"), 10);
    writeText(root("empty-table"), "");
    if (!mounts.tmpfs(home(".cache/item/volume")))
        GTEST_SKIP() << "no private mounts here";
    writeFile(home(".cache/item/volume/keep"), 10);
    const struct {
        QString over;
        QString why;
    } tables[] = {{root("empty-table"), "the table of mounted volumes does not list the one that holds it"},
                  {QStringLiteral("/dev/null"), "the table of mounted volumes cannot be read"}};
    for (const auto& table : tables) {
        if (!mounts.bind(table.over, QStringLiteral("/proc/self/mountinfo")))
            GTEST_SKIP() << "the mount table cannot be bound over here";
        for (const bool toTrash : {false, true}) {
            SCOPED_TRACE(table.over.toStdString() + (toTrash ? " to the Trash" : " permanently"));
            EXPECT_EQ(runAndCompare({filesItem("item", {home(".cache/item")}), filesItem("plain", {home(".cache/a")})},
                                    toTrash),
                      QStringList());
            EXPECT_EQ(outcome.deletedIDs, QStringList());
            EXPECT_EQ(outcome.errors,
                      QStringList({"~/.cache/item: cannot be checked: " + table.why + " (/proc/self/mountinfo)",
                                   "~/.cache/a: cannot be checked: " + table.why + " (/proc/self/mountinfo)"}));
        }
        mounts.unmount(QStringLiteral("/proc/self/mountinfo"));
    }
}
