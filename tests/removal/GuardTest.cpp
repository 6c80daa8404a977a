#include "RemovalSupport.h"

#include "model/FS.h"
#include "platform/Applications.h"
#include "platform/UserFolders.h"
#include "removal/Deleter.h"
#include "model/L10n.h"
#include "model/MountTable.h"
#include "removal/Location.h"
#include "removal/SafetyGuard.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// One tree that every guard case runs against. R is the scratch folder, H the
// home folder as the process sees it (the real folder, or a link to it).
class GuardTree {
public:
    explicit GuardTree(bool homeThroughLink)
    {
        const QString real = dir("real/home");
        makeDir(real);
        home = homeThroughLink ? dir("homelink") : real;
        if (homeThroughLink)
            makeSymlink(home, real);
        FS::Testing::setHome(home);
        FS::Testing::setTempRoots(dir("usertemp"), dir("usercache"), dir("private-tmp"));
        Applications::setFoldersForTesting({dir("Applications")}, {});
        qputenv("XDG_DATA_HOME", QFile::encodeName(real + "/.local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(real + "/.config"));
        qunsetenv("XDG_STATE_HOME");
        // An Italian desktop's folders, one of them deeper than the home's own entries.
        writeText(real + "/.config/user-dirs.dirs",
                  "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\nXDG_PICTURES_DIR=\"$HOME/stuff/Immagini\"\n");

        writeFile(dir("usertemp/entry/f"), 10);
        writeFile(dir("usercache/entry"), 10);
        writeFile(dir("private-tmp/x/f"), 10);
        makeSymlink(dir("tmp"), QStringLiteral("private-tmp"));
        RemovalSupport::writeBundle(dir("Applications/Install macOS Sonoma.app"),
                                    QStringLiteral("com.apple.InstallAssistant.Sonoma"));
        RemovalSupport::writeBundle(dir("Applications/Safari.app"), QStringLiteral("com.apple.Safari"));
        RemovalSupport::writeBundle(dir("Applications/Install macOS Fake.app"), QStringLiteral("org.example.fake"));
        writeFile(dir("outside/file"), 10);
        writeFile(dir("Library/Caches/x"), 10);
        writeFile(dir("real/home2/file"), 10);
        writeFile(dir("homelink2/file"), 10);

        for (const char* folder : {"Documents", "Library/Logs", "Library/Caches/app", ".cache", ".pnpm-store",
                                   ".npm/_cacache", "Foo.app/Contents", "projects/app/build", "work",
                                   ".local/share/Trash/files", ".local/share/Trash/info", "stuff", ".ssh",
                                   ".local/state/app", ".config/app", "Scaricati", "stuff/Immagini"})
            makeDir(real + '/' + QLatin1String(folder));
        writeFile(real + "/Documents/file.txt", 10);
        writeFile(real + "/big.dmg", 10);
        writeFile(real + "/Scaricati/old.iso", 10);
        writeFile(real + "/stuff/Immagini/a.jpg", 10);
        // A link back to the home folder, one out of it, and ones that stay inside.
        makeSymlink(real + "/self", real);
        makeSymlink(real + "/stuff/out", dir("outside"));
        makeSymlink(real + "/stuff/inlink", real + "/.npm");
        makeSymlink(real + "/stuff/logslink", real + "/Library/Logs");
        makeSymlink(real + "/work/projlink", QStringLiteral("../projects/app"));
        makeSymlink(real + "/stuff/dangling", dir("nowhere"));
        makeSymlink(real + "/stuff/sharelink", real + "/.local/share");
    }

    // "H/x" and "R/x" become paths; anything else stays as written.
    QString resolve(const QString& text) const
    {
        if (text == QLatin1String("H"))
            return home;
        if (text.startsWith(QLatin1String("H/")))
            return home + text.mid(1);
        if (text.startsWith(QLatin1String("R/")))
            return scratch.path() + text.mid(1);
        return text;
    }

    QString dir(const QString& relative) const { return scratch(relative); }

    ScratchDir scratch;
    QString home;
};

struct GuardCase {
    const char* path;
    bool contentsOnly;
    const char* projectRoot; // "" for none
    bool allowed;
};

// Every rule, in the order the guard applies them, with the cases that tell a
// faulty rule apart.
const GuardCase guardCases[] = {
    // Temporary roots: whole entries inside, never emptying, never the root itself.
    {"R/usertemp/entry", false, "", true},
    {"R/usertemp/entry", true, "", false},
    {"R/usercache/entry", false, "", true},
    {"R/usertemp", false, "", false},
    {"R/tmp/x", false, "", true}, // through a link to the temporary root
    {"R/private-tmp/x", true, "", false},
    // Installers directly in the application folder.
    {"R/Applications/Install macOS Sonoma.app", false, "", true},
    {"R/Applications/Install macOS Sonoma.app", true, "", false},
    {"R/Applications/Install macOS Sonoma.app/Contents", false, "", false},
    {"R/Applications/Safari.app", false, "", false},
    {"R/Applications/Install macOS Fake.app", false, "", false},
    // Home only; the home folder itself never; a sibling sharing its name's start never.
    {"H", false, "", false},
    {"H", true, "", false},
    {"H/Documents/..", false, "", false},
    {"R/real/home2/file", false, "", false},
    {"R/homelink2/file", false, "", false},
    {"R/outside/file", false, "", false},
    {"R/Library/Caches/x", false, "", false},
    {"Documents/file.txt", false, "", false},
    // No escape through a linked parent; links that stay inside pass.
    {"H/stuff/out/file", false, "", false},
    {"H/stuff/out", false, "", true}, // the link itself
    {"H/stuff/inlink/_cacache", false, "", true},
    {"H/stuff/dangling", false, "", true},
    // Project folders, also when named through a link or reached through one.
    {"H/projects/app", false, "H/projects/app", false},
    {"H/projects/app", true, "H/projects/app", false},
    {"H/projects/app/build", false, "H/projects/app", true},
    {"H/self/projects/app", true, "H/projects/app", false},
    {"H/projects/app", false, "H/work/projlink", false},
    {"H/projects/app", false, "H/projects/app/", false},
    // Contents only: allowed from here on, but never through a link at the path.
    {"H/Library/Logs", true, "", true},
    {"H/Documents", true, "", true},
    {"H/stuff/logslink", true, "", false},
    {"H/work/projlink", true, "", false},
    {"H/self", true, "", false},
    // Protected folders, the platform's Trash among them.
    {"H/Documents", false, "", false},
    {"H/Documents/file.txt", false, "", true},
    {"H/Library", false, "", false},
    {"H/Library/Logs", false, "", false},
    {"H/Library/Caches", false, "", false},
    {"H/Library/Caches/app", false, "", true},
    {"H/.local/share/Trash", false, "", false},
    {"H/.local/share/Trash/files", false, "", false},
    {"H/.local/share/Trash/info", false, "", false},
    {"H/stuff/sharelink/Trash/info", false, "", false},
    {"H/stuff/sharelink/Trash/files", false, "", false},
    {"H/stuff/sharelink/Trash", false, "", false},
    {"H/.Trash", false, "", false},
    {"H/.ssh", false, "", false},
    // Protected folders reached through a link to the home folder.
    {"H/self/Documents", false, "", false},
    {"H/self/Library/Logs", false, "", false},
    {"H/self/.local/share/Trash", false, "", false},
    {"H/self/.local/share/Trash/info", false, "", false},
    {"H/self/Library/Logs", true, "", true},
    {"H/self/Documents/file.txt", false, "", true},
    // The Trash's folders are never emptied by an item either: only the Trash
    // item empties a Trash ("info" emptied once took every record away).
    {"H/.local/share/Trash/files", true, "", false},
    {"H/.local/share/Trash/info", true, "", false},
    {"H/.local/share/Trash", true, "", false},
    {"H/stuff/sharelink/Trash/info", true, "", false},
    {"H/self/.local/share/Trash/files", true, "", false},
    // Direct children of the home folder.
    {"H/.cache", false, "", true},
    {"H/.pnpm-store", false, "", true},
    {"H/.npm", false, "", false},
    {"H/.npm/_cacache", false, "", true},
    {"H/Foo.app", false, "", true},
    {"H/big.dmg", false, "", true},
    {"H/self", false, "", false},
    {"H/self/.npm", false, "", false},
    {"H/self/.cache", false, "", true},
    {"H/self/big.dmg", false, "", true},
    {"H/stuff", false, "", false},
    // Where Linux keeps the user's settings and data, and the desktop's own
    // folders by the names user-dirs.dirs gives them.
    {"H/.local/share", false, "", false},
    {"H/.local/share", true, "", false}, // it holds the Trash
    {"H/.local", false, "", false},
    {"H/.config", false, "", false},
    {"H/.config/app", false, "", true},
    {"H/.local/state", false, "", false},
    {"H/.local/state/app", false, "", true},
    {"H/Scaricati", false, "", false},
    {"H/Scaricati/old.iso", false, "", true},
    {"H/stuff/Immagini", false, "", false},
    {"H/stuff/Immagini", true, "", true},
    {"H/stuff/Immagini/a.jpg", false, "", true},
    {"H/self/stuff/Immagini", false, "", false},
    // The home folder by its real path, however the process names it: the
    // same places, the same answers.
    {"R/real/home", false, "", false},
    {"R/real/home/Documents", false, "", false},
    {"R/real/home/.npm", false, "", false},
    {"R/real/home/.cache", false, "", true},
    {"R/real/home/big.dmg", false, "", true},
    {"R/real/home/Library/Logs", true, "", true},
    {"R/real/home/projects/app/build", false, "H/projects/app", true},
    {"R/real/home/projects/app", true, "H/projects/app", false},
    {"R/real", false, "", false}, // it holds the home
};

// Each case through the guard's whole judgement, as the deleter makes it
// before anything is moved or removed, with `mounts` as the mount table.
void expectJudged(const GuardTree& tree, std::initializer_list<GuardCase> cases, const MountTable& mounts)
{
    for (const GuardCase& c : cases) {
        QStringList roots;
        if (*c.projectRoot)
            roots.append(tree.resolve(QString::fromUtf8(c.projectRoot)));
        const SafetyGuard guard(roots, UserFolders::read());
        const std::optional<Refusal> refusal =
            guard.removalRefusal(Location::of(tree.resolve(QString::fromUtf8(c.path))),
                                 c.contentsOnly ? SafetyGuard::Reach::contents : SafetyGuard::Reach::whole, mounts);
        EXPECT_EQ(!refusal, c.allowed) << c.path << (c.contentsOnly ? " (contents only)" : "")
                                       << (refusal ? " refused: " + refusal->reasonText().toStdString() : "");
    }
}

// The guard's answer for a path, by a guard gathered for it alone.
bool isAllowed(const QString& path, bool contentsOnly, const QStringList& projectRoots)
{
    const SafetyGuard guard(projectRoots, UserFolders::read());
    return !guard.refusal(Location::of(path), contentsOnly ? SafetyGuard::Reach::contents : SafetyGuard::Reach::whole);
}

void runTable(bool homeThroughLink)
{
    GuardTree tree(homeThroughLink);
    for (const GuardCase& c : guardCases) {
        const QString path = tree.resolve(QString::fromUtf8(c.path));
        QStringList roots;
        if (*c.projectRoot)
            roots.append(tree.resolve(QString::fromUtf8(c.projectRoot)));
        EXPECT_EQ(isAllowed(path, c.contentsOnly, roots), c.allowed)
            << c.path << (c.contentsOnly ? " (contents only)" : "") << (*c.projectRoot ? " roots " : "")
            << c.projectRoot;
    }
}

}

TEST(Guard, RulesOnRealTree)
{
    runTable(false);
}

TEST(Guard, RulesWithHomeReachedThroughLink)
{
    runTable(true);
}

// The Trash item empties the home Trash's items folder, whatever path leads
// to it, and nothing else: not its records, not the Trash folder, not another
// folder it could empty as an item.
TEST(Guard, OnlyTheHomeTrashsItemsAreEmptiedByTheTrashItem)
{
    for (const bool homeThroughLink : {false, true}) {
        GuardTree tree(homeThroughLink);
        const struct {
            const char* path;
            bool allowed;
        } cases[] = {
            {"H/.local/share/Trash/files", true},
            {"H/self/.local/share/Trash/files", true},
            {"H/stuff/sharelink/Trash/files", true},
            {"R/real/home/.local/share/Trash/files", true}, // a linked home's Trash, by its real path
            {"H/.local/share/Trash/info", false},
            {"H/.local/share/Trash", false},
            {"H/Library/Logs", false},
            {"H/stuff/logslink", false},
            {"R/usertemp/entry", false},
        };
        const auto mayEmpty = [&](const char* path, const QStringList& roots) {
            const SafetyGuard guard(roots, UserFolders::read());
            return !guard.refusal(Location::of(tree.resolve(QString::fromUtf8(path))), SafetyGuard::Reach::trashItems);
        };
        for (const auto& c : cases)
            EXPECT_EQ(mayEmpty(c.path, {}), c.allowed) << c.path << (homeThroughLink ? " (home through a link)" : "");
        EXPECT_FALSE(mayEmpty("H/.local/share/Trash/files", {tree.resolve("H/.local/share/Trash/files")}));
    }
}

TEST(Guard, Tables)
{
    const QStringList protectedList = SafetyGuard::protectedPaths();
    ASSERT_EQ(protectedList.size(), 26);
    EXPECT_EQ(protectedList.first(), "Library");
    EXPECT_EQ(protectedList.last(), ".gnupg");
    EXPECT_TRUE(protectedList.contains("Library/Saved Application State"));
    EXPECT_EQ(SafetyGuard::removableHomeFolders(),
              QStringList({".cache", ".pnpm-store", ".konan", ".pub-cache", ".node-gyp"}));
}

// A data home inside ~/.cache holds the Trash and every application's data:
// the folder around it is no cache (deleting it once took the Trash, its
// records and every application's data), though what lies beside the data
// home is.
TEST(Guard, ADataHomeInsideTheCacheIsKeptWithWhatHoldsIt)
{
    GuardTree tree(false);
    for (const char* folder : {"H/.cache/xdg/Trash/files", "H/.cache/xdg/Trash/info", "H/.cache/other"})
        makeDir(tree.resolve(QString::fromUtf8(folder)));
    writeFile(tree.resolve("H/.cache/xdg/app/data.db"), 10);
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.resolve("H/.cache/xdg")));
    expectJudged(tree,
                 {
                     {"H/.cache", false, "", false},
                     {"H/.cache", true, "", false},
                     {"H/.cache/xdg", false, "", false},
                     {"H/.cache/xdg/Trash", false, "", false},
                     {"H/.cache/xdg/Trash/files", true, "", false},
                     {"H/.cache/xdg/app/data.db", false, "", true},
                     {"H/.cache/other", false, "", true},
                     {"H/.local/share", false, "", false}, // kept by its own name still
                 },
                 MountTable::read());
}

// The home bound again inside itself, and the folder above it bound under a
// temporary root, are the home: every place kept by its own path is kept by
// these too, the temporary root's rule comes after them, and another place
// bound under a temporary root is no temporary entry. Reached that way once,
// ~/Documents, ~/.ssh and the home itself were deleted.
TEST(Guard, TheHomeByWayOfABindMountIsStillTheHome)
{
    GuardTree tree(false);
    RemovalSupport::PrivateMounts mounts;
    if (!mounts.bind(tree.dir("real"), tree.dir("private-tmp/pb"))
        || !mounts.bind(tree.home, tree.resolve("H/.cache/cycle")))
        GTEST_SKIP() << "no private mounts here";
    expectJudged(tree,
                 {
                     {"R/private-tmp/pb/home", false, "", false},
                     {"R/private-tmp/pb/home", true, "", false},
                     {"R/private-tmp/pb/home/Documents", false, "", false},
                     {"R/private-tmp/pb/home/.ssh", false, "", false},
                     {"R/private-tmp/pb/home/.npm", false, "", false},
                     {"R/private-tmp/pb/home/projects/app", false, "H/projects/app", false},
                     {"R/private-tmp/pb/home/.npm/_cacache", false, "", true},
                     {"R/private-tmp/pb/home/big.dmg", false, "", true},
                     {"R/private-tmp/pb", false, "", false},
                     {"R/private-tmp/pb/home2/file", false, "", false},
                     {"R/private-tmp/x", false, "", true},
                     {"H/.cache/cycle", false, "", false},
                     {"H/.cache/cycle/Documents", false, "", false},
                     {"H/.cache/cycle/.ssh", false, "", false},
                     {"H/.cache/cycle/.npm", false, "", false},
                     {"H/.cache/cycle/.local/share", false, "", false},
                     {"H/.cache/cycle/.local/share/Trash", false, "", false},
                     {"H/.cache/cycle/big.dmg", false, "", true},
                     {"H/.cache", false, "", false}, // it holds the binding
                 },
                 MountTable::read());
}

// Where the mount table cannot be read, nothing that is there passes: the
// guard cannot tell what is mounted inside it (such an item was once deleted
// for good up to the mount, or moved to the Trash with the volume inside), and
// says so. What is already gone is still no failure.
TEST(Guard, AnUnreadableMountTableRefusesWithItsReason)
{
    L10n::setItalianForTesting(false);
    GuardTree tree(false);
    const MountTable unreadable;
    expectJudged(tree,
                 {
                     {"H/.cache", false, "", false},
                     {"H/big.dmg", false, "", false},
                     {"H/Library/Logs", true, "", false},
                     {"R/private-tmp/x", false, "", false},
                     {"H/.cache/gone", false, "", true},
                 },
                 unreadable);
    const SafetyGuard guard({}, UserFolders::read());
    const std::optional<Refusal> refusal =
        guard.removalRefusal(Location::of(tree.resolve("H/.cache")), SafetyGuard::Reach::whole, unreadable);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text(QFile::encodeName(tree.resolve("H/.cache"))),
              FS::displayPath(tree.resolve("H/.cache"))
                  + ": cannot be checked: the table of mounted volumes cannot be read (/proc/self/mountinfo)");
    // A table that lists nothing, as one bound over with an empty file reads,
    // cannot tell either.
    expectJudged(tree, {{"H/.cache", false, "", false}, {"H/.cache/gone", false, "", true}}, MountTable::parse({}));
}
