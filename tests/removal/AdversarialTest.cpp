// Generated fixture homes, each with nested folders, links that lead inside,
// out of and back to the home folder, read-only entries, a Trash, temporary
// entries and project folders; items are offered at random paths, protected
// ones and paths through links included. Whatever the deleter does, nothing
// outside the offered items' own trees may change.
#include "RemovalSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "platform/Trash.h"
#include "removal/Deleter.h"
#include "tools/Shell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Every entry below a folder by path, links not followed: kind, mode, content or link target.
using Snapshot = QMap<QString, QByteArray>;

void snapshotInto(const QString& path, Snapshot& snapshot)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return;
    QByteArray record = QByteArray::number(st.st_mode, 8);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(native.constData(), target, sizeof target);
        record += " -> " + QByteArray(target, n > 0 ? int(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
        QFile file(path);
        record += ' ' + QByteArray::number(st.st_size);
        if (file.open(QIODevice::ReadOnly))
            record += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
        else
            record += " unreadable";
    }
    snapshot.insert(path, record);
    if (S_ISDIR(st.st_mode)) {
        const bool closed = (st.st_mode & S_IRWXU) != S_IRWXU;
        if (closed)
            ::chmod(native.constData(), st.st_mode | S_IRWXU); // look inside read-only folders too
        for (const QString& entry : FS::contents(path, true))
            snapshotInto(entry, snapshot);
        if (closed)
            ::chmod(native.constData(), st.st_mode & 07777);
    }
}

Snapshot snapshotOf(const QString& root)
{
    Snapshot snapshot;
    snapshotInto(root, snapshot);
    return snapshot;
}

bool isWithin(const QString& path, const QString& folder)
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
    ASSERT_TRUE(Trash::ensureExists());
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
    for (const QString& relative : Deleter::protectedPaths()) {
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
        case 1: return H + '/' + g.any(Deleter::protectedPaths());
        case 2: return H + "/self/" + g.any(Deleter::protectedPaths());
        case 3: return H + "/work/out/" + FS::lastComponent(g.any(outsideEntries));
        case 4: return g.any(outsideEntries);
        case 5: return g.any(tempEntries);
        case 6: return H + "/work/up/" + FS::lastComponent(g.any(homeEntries));
        case 7: return g.any(c.roots);
        case 8: return g.chance(0.5) ? Trash::itemsFolder() : Trash::folder();
        case 9: return H + "/nope/" + g.name();
        case 10: return H + "/work/../" + g.any(Deleter::protectedPaths());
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
        CleanItem item;
        item.id = QStringLiteral("item") + QString::number(i);
        item.name = item.id;
        item.contentsOnly = g.chance(0.25);
        item.category = g.chance(0.15) ? Category::trash : Category::appCaches;
        const int urls = 1 + g.pick(3);
        for (int u = 0; u < urls; ++u)
            item.urls.append(offered());
        c.items.append(item);
    }

    if (g.chance(0.2)) {
        // The Trash probe's own item.
        CleanItem empty;
        empty.id = empty.name = QStringLiteral("emptyTrash");
        empty.urls = {Trash::itemsFolder()};
        empty.contentsOnly = true;
        empty.category = Category::trash;
        c.items.insert(g.pick(int(c.items.size()) + 1), empty);
    }

    for (const QString& folder : g.readOnly)
        ::chmod(QFile::encodeName(folder).constData(), 0500);

    // The trees the items may change: a whole item's entry, a contents-only item's entries.
    QStringList wholeTrees, contentTrees;
    for (const CleanItem& item : std::as_const(c.items)) {
        for (const QString& url : item.urls) {
            const QString physical = FS::canonicalPath(FS::standardized(url));
            (item.contentsOnly ? contentTrees : wholeTrees).append(physical);
        }
    }
    const QString trashInfo = FS::canonicalPath(Trash::folder() + "/info");
    const QString trashItems = FS::canonicalPath(Trash::itemsFolder());
    std::function<bool(const QString&)> mayChange = [&](const QString& path) {
        // A Trash entry's record goes with the entry.
        if (FS::parent(path) == trashInfo && path.endsWith(QLatin1String(".trashinfo"))
            && mayChange(trashItems + '/' + FS::lastComponent(path).chopped(10)))
            return true;
        for (const QString& tree : std::as_const(wholeTrees))
            if (isWithin(path, tree))
                return true;
        for (const QString& tree : std::as_const(contentTrees))
            if (path.startsWith(tree + '/'))
                return true;
        return false;
    };
    const QString trash = FS::canonicalPath(Trash::folder());

    std::string description = c.moveToTrash ? "to the Trash" : "permanently";
    for (const CleanItem& item : std::as_const(c.items))
        description += "\n  " + item.id.toStdString() + (item.contentsOnly ? " contents of " : " ")
            + item.urls.join(" | ").toStdString();
    description += "\n  roots " + c.roots.join(" | ").toStdString();
    SCOPED_TRACE(description);

    const Snapshot before = snapshotOf(R);
    const Deleter::Outcome outcome = Deleter::deleteItems(c.items, c.moveToTrash, c.roots);
    const Snapshot after = snapshotOf(R);

    // Outside the offered trees, nothing changed, and nothing appeared but in the Trash.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (mayChange(it.key()))
            continue;
        EXPECT_EQ(after.value(it.key(), "<missing>"), it.value()) << it.key().toStdString();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) && !mayChange(it.key())) {
            EXPECT_TRUE(isWithin(it.key(), trash)) << "appeared: " << it.key().toStdString();
        }
    }
    // What lies outside the home folder is reached only through escaping links: never touched.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (isWithin(it.key(), R + "/outside")) {
            EXPECT_EQ(after.value(it.key(), "<missing>"), it.value()) << it.key().toStdString();
        }
    }
    // The home folder, the protected folders, the project folders and the Trash stay,
    // even when offered themselves; only what holds them may take them along.
    QStringList kept = protectedMade;
    kept << realHome << Trash::folder() << Trash::itemsFolder() << realHome + "/projects/p1" << realHome + "/.npm"
         << realHome + "/work";
    if (c.roots.size() > 1)
        kept << realHome + "/projects/p2";
    auto insideOffered = [&](const QString& path) {
        for (const QStringList* trees : {&wholeTrees, &contentTrees})
            for (const QString& tree : *trees)
                if (path.startsWith(tree + '/'))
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
                } else if (!isWithin(FS::canonicalPath(path), trash)) {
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
    // No second way to the Trash here: a tool folder with nothing in it.
    ScratchDir noTools(QStringLiteral("no-tools"));
    Shell::Testing::setSearchDirectories(QStringList{noTools.path()});
    Applications::setFoldersForTesting({noTools.path()}, {});
    for (unsigned seed = 1; seed <= 150; ++seed) {
        runCase(seed);
        if (HasFailure())
            break;
    }
}
