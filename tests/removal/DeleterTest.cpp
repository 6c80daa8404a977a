#include "RemovalSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountDeadline.h"
#include "model/NativePath.h"
#include "platform/AdminRun.h"
#include "platform/Applications.h"
#include "platform/Trash.h"
#include "removal/Deleter.h"
#include "removal/TreeRemoval.h"
#include "scan/Scanner.h"
#include "tools/Shell.h"
#include "walk/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;
using RemovalSupport::filesItem;

namespace {

CleanItem dockerItem(DockerTarget target, const QString& name)
{
    CleanItem item(Category::docker);
    item.id = QStringLiteral("docker:") + QString::number(int(target));
    item.name = name;
    item.removal = RemovalKind::Docker{target};
    return item;
}

// The Trash item as the scan makes it, of what the Trash holds now.
CleanItem scannedTrash()
{
    Scanner scanner;
    const QList<Candidate> found = scanner.scanTrash();
    EXPECT_EQ(found.size(), 1);
    CleanItem item = found.isEmpty() ? CleanItem(Category::trash)
                                     : Scanner::makeItem(found.first()).value_or(CleanItem(Category::trash));
    item.id = item.name = QStringLiteral("trash");
    return item;
}

CleanItem commandItem(const QString& id, const QString& exe, const QStringList& args)
{
    CleanItem item(Category::developerTools);
    item.id = id;
    item.name = id;
    item.removal = RemovalKind::Command{exe, args};
    return item;
}

bool present(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

mode_t mode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

QStringList names(const QString& folder)
{
    QStringList list;
    for (const QString& path : FS::contents(folder, true))
        list.append(FS::lastComponent(path));
    list.sort();
    return list;
}

// A fixture home with its own Trash, temporary root and tool folder; no real
// Trash, temporary folder or tool is ever touched.
class DeleterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setItalianForTesting(false);
        FS::Testing::setTempRoots(std::nullopt, std::nullopt, tmp.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(".local/share")));
        Applications::setFoldersForTesting({tools("Applications")}, {});
        Shell::Testing::setSearchDirectories(QStringList{tools("bin")});
        makeDir(tools("bin"));
    }

    Deleter::Outcome run(const QList<CleanItem>& items, Disposal disposal, const QStringList& roots = {})
    {
        progress.clear();
        return Deleter::deleteItems(items, disposal, roots, [this](const QString& text) { progress.append(text); });
    }

    FixtureHome home;
    ScratchDir tmp{QStringLiteral("tmp-root")};
    ScratchDir tools{QStringLiteral("tools")};
    QStringList progress;
};

}

TEST_F(DeleterTest, DockerItemsFirstInTargetOrderOthersKeepTheirOrder)
{
    writeScript(tools("bin/docker"), "echo \"$@\" >> '" + tools("docker.log").toUtf8() + "'\nexit 0\n");
    writeScript(tools("bin/b"), "exit 0\n");
    writeFile(home("cache/a"), 100);
    const QList<CleanItem> items = {filesItem("A", {home("cache/a")}), dockerItem(DockerTarget::images, "Images"),
                                    commandItem("B", tools("bin/b"), {}),
                                    dockerItem(DockerTarget::containers, "Containers")};
    const Deleter::Outcome outcome = run(items, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"docker:0", "docker:2", "A", "B"}));
    EXPECT_EQ(progress, QStringList({"Docker: Containers…", "Docker: Images…", "Deleting: A", "B…"}));
    QFile log(tools("docker.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "container prune -f\nimage prune -af\n");
    EXPECT_FALSE(present(home("cache/a")));
}

TEST_F(DeleterTest, DockerFailuresCarryTheItemName)
{
    writeScript(tools("bin/docker"), "echo 'Cannot connect to the Docker daemon' >&2\nexit 1\n");
    Deleter::Outcome outcome = run({dockerItem(DockerTarget::volumes, "Volumes")}, Disposal::permanently);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    EXPECT_EQ(outcome.errors, QStringList({"Volumes: Cannot connect to the Docker daemon"}));

    QFile::remove(tools("bin/docker"));
    outcome = run({dockerItem(DockerTarget::buildCache, "Build cache")}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList({"Build cache: Docker not found"}));
}

// The Trash item empties the Trash for good while the other items go to the
// Trash; what decides is the item's removal, never its category (an item of
// paths whose category said "Trash" was once deleted for good).
TEST_F(DeleterTest, TheTrashItemEmptiesForGoodWhileOtherItemsGoToTheTrash)
{
    RemovalSupport::makeHomeTrash();
    const QString trashItems = Trash::itemsFolder();
    writeFile(trashItems + "/old.bin", 100);
    writeFile(trashItems + "/.hidden-old", 100);
    writeFile(trashItems + "/old-folder/inner", 100);
    writeText(Trash::folder() + "/info/old.bin.trashinfo", "[Trash Info]\nPath=/x/old.bin\n");
    writeText(Trash::folder() + "/info/old-folder.trashinfo", "[Trash Info]\nPath=/x/old-folder\n");
    writeFile(home("cache/app/data"), 100);
    writeFile(home("cache/said-trash"), 100);

    const Deleter::Outcome outcome = run({scannedTrash(), filesItem("cache", {home("cache/app")}),
                                          filesItem("said-trash", {home("cache/said-trash")}, Category::trash)},
                                         Disposal::toTrash);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"trash", "cache", "said-trash"}));
    EXPECT_EQ(progress, QStringList({"Moving to Trash: trash", "Moving to Trash: cache", "Moving to Trash: said-trash"}));
    // The old entries are gone for good; only the newly trashed ones are there.
    EXPECT_EQ(names(trashItems), QStringList({"app", "said-trash"}));
    EXPECT_EQ(names(Trash::folder() + "/info"), QStringList({"app.trashinfo", "said-trash.trashinfo"}));
    EXPECT_TRUE(present(trashItems + "/app/data"));
    EXPECT_FALSE(present(home("cache/app")));
    EXPECT_TRUE(QFileInfo(trashItems).isDir());
}

// The Trash item empties what the scan found in the Trash, whichever place it
// has in the selection: files, emptied folders' entries and an Ollama model
// moved to the Trash in the same run stay there with their records (once
// everything before it in the run was deleted for good), and a newcomer whose
// name an old entry had is never mistaken for it.
TEST_F(DeleterTest, TrashEmptiedInTheRunKeepsWhatTheRunMovedThere)
{
    const QString root = home(".ollama/models");
    const QString manifest = root + "/manifests/registry.ollama.ai/library/llama3/8b";
    const QString digest = QString(64, 'b');
    const QString blob = root + "/blobs/sha256-" + digest;
    const QByteArray manifestText = "{\"layers\":[{\"digest\":\"sha256:" + digest.toUtf8() + "\"}]}";
    CleanItem ollama(Category::aiModels);
    ollama.id = ollama.name = QStringLiteral("ollama");
    ollama.removal = RemovalKind::Ollama{"llama3:8b", root, manifest};
    QList<CleanItem> items = {CleanItem(Category::trash), // the Trash, as each round's scan finds it
                                    filesItem("report", {home("a/report.pdf")}),
                                    filesItem("logs", {home("Library/Logs")}, Category::logs, true), ollama};
    QList<int> order = {0, 1, 2, 3};
    do {
        removeTree(Trash::folder());
        RemovalSupport::makeHomeTrash();
        writeFile(Trash::itemsFolder() + "/report.pdf", 100);
        writeFile(Trash::itemsFolder() + "/old-folder/inner", 100);
        writeFile(Trash::itemsFolder() + "/.hidden-old", 100);
        writeText(Trash::folder() + "/info/report.pdf.trashinfo", "[Trash Info]\nPath=/x/report.pdf\n");
        writeText(Trash::folder() + "/info/old-folder.trashinfo", "[Trash Info]\nPath=/x/old-folder\n");
        writeFile(home("a/report.pdf"), 11);
        writeFile(home("Library/Logs/report.pdf"), 12);
        writeFile(home("Library/Logs/app/today.log"), 13);
        writeText(manifest, manifestText);
        writeFile(blob, 14);
        items[0] = scannedTrash();
        QList<CleanItem> selection;
        QStringList ids;
        for (const int index : std::as_const(order)) {
            selection.append(items.at(index));
            ids.append(items.at(index).id);
        }
        SCOPED_TRACE(ids.join(' ').toStdString());

        const Deleter::Outcome outcome = run(selection, Disposal::toTrash);
        EXPECT_EQ(outcome.errors, QStringList());
        EXPECT_EQ(outcome.deletedIDs, ids);
        // Exactly the run's entries are left, each with its record, whatever name it got.
        const QMap<QByteArray, QByteArray> records = RemovalSupport::trashRecords(Trash::folder());
        QMap<QByteArray, qint64> sizeByOrigin; // a folder as -1
        for (auto it = records.begin(); it != records.end(); ++it) {
            const QFileInfo entry(Trash::itemsFolder() + '/' + QFile::decodeName(it.key()));
            sizeByOrigin.insert(it.value(), entry.isDir() ? -1 : entry.size());
        }
        const QMap<QByteArray, qint64> expected = {{QFile::encodeName(home("a/report.pdf")), 11},
                                                   {QFile::encodeName(home("Library/Logs/report.pdf")), 12},
                                                   {QFile::encodeName(home("Library/Logs/app")), -1},
                                                   {QFile::encodeName(manifest), manifestText.size()},
                                                   {QFile::encodeName(blob), 14}};
        EXPECT_EQ(sizeByOrigin, expected);
        QStringList entries;
        for (const QByteArray& name : records.keys())
            entries.append(QFile::decodeName(name));
        EXPECT_EQ(names(Trash::itemsFolder()), entries);
        EXPECT_TRUE(present(Trash::itemsFolder() + '/' + QFile::decodeName(records.key(QFile::encodeName(
                                                               home("Library/Logs/app")))) + "/today.log"));
    } while (std::next_permutation(order.begin(), order.end()));
}

// What the scan counted is what goes, and no more: an entry trashed after the
// scan (once deleted for good with its record, while the item still said how
// many it would take), one restored and trashed again under its name, and
// one changed since stay with their records; the counted ones go with theirs,
// names that are not UTF-8 and hidden ones too.
TEST_F(DeleterTest, EmptyingTheTrashTakesOnlyWhatTheScanCounted)
{
    RemovalSupport::makeHomeTrash();
    const QByteArray files = QFile::encodeName(Trash::itemsFolder());
    const QByteArray info = QFile::encodeName(Trash::folder()) + "/info/";
    const auto trashAs = [&](const QByteArray& name, const QByteArray& content) {
        ASSERT_TRUE(RemovalSupport::writeBytesFile(files + '/' + name, content));
        ASSERT_TRUE(RemovalSupport::writeBytesFile(info + name + ".trashinfo", "[Trash Info]\nPath=/x/" + name + '\n'));
    };
    struct Case {
        QByteArray name;
        std::function<void()> afterTheScan; // none: left as the scan saw it
        bool kept;
    };
    const Case cases[] = {
        {"counted.txt", {}, false},
        {".counted-hidden", {}, false},
        {"caf\xe9.bin", {}, false},
        {"trashed-later.txt",
         [&] {
             writeFile(home("cache/trashed-later.txt"), 10);
             ASSERT_EQ(RemovalSupport::removeGuarded(home("cache/trashed-later.txt"), {}, Disposal::toTrash), std::nullopt);
         },
         true},
        {"restored.txt",
         [&] {
             // Out and back in under the same name: the same file, trashed again after the scan.
             ASSERT_EQ(::rename((files + "/restored.txt").constData(), QFile::encodeName(home("restored.txt")).constData()), 0);
             ASSERT_EQ(::unlink((info + "restored.txt.trashinfo").constData()), 0);
             ASSERT_EQ(RemovalSupport::removeGuarded(home("restored.txt"), {}, Disposal::toTrash), std::nullopt);
         },
         true},
        {"written.txt", [&] { ASSERT_TRUE(RemovalSupport::writeBytesFile(files + "/written.txt", "changed")); }, true},
    };
    for (const Case& c : cases) {
        if (c.name != "trashed-later.txt")
            trashAs(c.name, "seen");
    }
    const CleanItem trash = scannedTrash();
    EXPECT_EQ(trash.detail, "5 items you already trashed.");
    for (const Case& c : cases) {
        if (c.afterTheScan)
            c.afterTheScan();
    }

    const Deleter::Outcome outcome = run({trash}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"trash"}));
    const QMap<QByteArray, QByteArray> records = RemovalSupport::trashRecords(Trash::folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(RemovalSupport::exists(files + '/' + c.name), c.kept);
        EXPECT_EQ(records.contains(c.name), c.kept);
    }
    EXPECT_EQ(records.size(), 3);
    EXPECT_EQ(names(Trash::itemsFolder()).size(), 3);
}

// The entries are judged one by one, right before each goes: an entry
// restored and replaced by another of its name while a large earlier one is
// being removed stays (it was once judged before the first removal began, then
// removed by name).
TEST_F(DeleterTest, EntryReplacedWhileAnEarlierOneIsRemovedIsKept)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        removeTree(Trash::folder());
        RemovalSupport::makeHomeTrash();
        const QString files = Trash::itemsFolder();
        // Under other names each time: the folder's own order may put the later one first.
        const QString big = files + "/big-" + QString::number(attempt);
        const QString later = files + "/later-" + QString::number(attempt);
        for (int f = 0; f < 20000; ++f)
            writeFile(big + "/f" + QString::number(f), 0);
        writeText(later, "seen");
        CleanItem trash = scannedTrash();
        // The big entry first.
        auto& entries = std::get<RemovalKind::EmptyTrash>(trash.removal).seen.entries;
        std::stable_sort(entries.begin(), entries.end(), [](const TrashContents::Entry& a, const TrashContents::Entry&) {
            return a.name.startsWith("big");
        });
        const UniqueFd bigFolder(::open(QFile::encodeName(big).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));

        // Once the big entry starts to go, the later one is restored and
        // another file trashed under its name.
        std::atomic<bool> replacedWhileBigWasThere{false};
        std::thread replacer([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (FS::contents(big, true).size() == 20000 && std::chrono::steady_clock::now() < deadline)
                ;
            if (::rename(QFile::encodeName(later).constData(), QFile::encodeName(home("restored")).constData()) != 0)
                return;
            writeText(later, "new");
            struct stat st;
            replacedWhileBigWasThere = ::fstat(bigFolder.get(), &st) == 0 && st.st_nlink > 0;
        });
        const Deleter::Outcome outcome = run({trash}, Disposal::permanently);
        replacer.join();
        if (!replacedWhileBigWasThere)
            continue; // it went first, or the big entry went before the replacement: try again
        EXPECT_EQ(outcome.errors, QStringList());
        EXPECT_FALSE(present(big));
        QFile replacement(later);
        ASSERT_TRUE(replacement.open(QIODevice::ReadOnly));
        EXPECT_EQ(replacement.readAll(), "new");
        return;
    }
    GTEST_SKIP() << "the replacement never came while the big entry was being removed";
}

// After the Trash item, no record is left that names nothing and no folder
// size is kept for a folder that went, also where only its record was left
// (its line once stayed), so other Trash readers show what is there; records
// and lines of what stays are as they were, and so is anything else in "info".
TEST_F(DeleterTest, EmptiedTrashKeepsNoRecordOrFolderSizeOfWhatWent)
{
    RemovalSupport::makeHomeTrash();
    const QString files = Trash::itemsFolder();
    const QString info = Trash::folder() + "/info/";
    writeFile(files + "/a.txt", 10);
    writeFile(files + "/dir 1/inner", 10);
    writeText(info + "a.txt.trashinfo", "[Trash Info]\nPath=/x/a.txt\n");
    writeText(info + "dir 1.trashinfo", "[Trash Info]\nPath=/x/dir 1\n");
    writeText(info + "ghost.trashinfo", "[Trash Info]\nPath=/x/ghost\n");       // left by another program
    writeText(info + "comes-back.trashinfo", "[Trash Info]\nPath=/x/comes-back\n"); // gets its entry after the scan
    writeText(info + "notes.txt", "not a record");
    writeText(Trash::folder() + "/directorysizes",
              "4096 1700000000 dir%201\n4096 1700000001 stays\n4096 1700000003 ghost\n4096 1700000004 late-ghost\n");
    const CleanItem trash = scannedTrash();

    writeText(info + "late-ghost.trashinfo", "[Trash Info]\nPath=/x/late-ghost\n"); // after the scan
    writeFile(files + "/comes-back", 10);
    writeFile(home("cache/stays/f"), 10);
    ASSERT_EQ(RemovalSupport::removeGuarded(home("cache/stays"), {}, Disposal::toTrash), std::nullopt);
    QFile sizes(Trash::folder() + "/directorysizes");
    ASSERT_TRUE(sizes.open(QIODevice::Append));
    sizes.write("4096 1700000002 stays-too\n");
    sizes.close();

    const Deleter::Outcome outcome = run({trash}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(names(files), QStringList({"comes-back", "stays"}));
    EXPECT_EQ(names(info), QStringList({"comes-back.trashinfo", "late-ghost.trashinfo", "notes.txt", "stays.trashinfo"}));
    QFile after(Trash::folder() + "/directorysizes");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "4096 1700000001 stays\n4096 1700000004 late-ghost\n4096 1700000002 stays-too\n");
}

// A home Trash that is a link to a folder elsewhere in the home is emptied
// and filled where it leads, in one run: what the scan counted goes with its
// records, and what the run moves there stays with its own.
TEST_F(DeleterTest, ALinkedHomeTrashIsEmptiedAndFilledWhereItLeads)
{
    makeDir(home(".local/share"));
    makeSymlink(home(".local/share/Trash"), home("elsewhere/Trash"));
    writeFile(home("elsewhere/Trash/files/old.bin"), 100);
    writeText(home("elsewhere/Trash/info/old.bin.trashinfo"), "[Trash Info]\nPath=/x/old.bin\n");
    writeFile(home("cache/new.bin"), 100);
    const CleanItem trash = scannedTrash();
    EXPECT_EQ(trash.urls, QStringList{home("elsewhere/Trash/files")});

    const Deleter::Outcome outcome = run({trash, filesItem("new", {home("cache/new.bin")})}, Disposal::toTrash);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"trash", "new"}));
    EXPECT_EQ(names(home("elsewhere/Trash/files")), QStringList({"new.bin"}));
    EXPECT_EQ(names(home("elsewhere/Trash/info")), QStringList({"new.bin.trashinfo"}));
    EXPECT_TRUE(QFileInfo(home(".local/share/Trash")).isSymLink());
}

TEST_F(DeleterTest, GoneDanglingAndLinkedPaths)
{
    writeFile(tools("outside/keep"), 100);
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        const bool toTrash = disposal == Disposal::toTrash;
        const QString base = home(toTrash ? "t" : "p");
        makeSymlink(base + "/dangling", tools("nowhere"));
        makeSymlink(base + "/outlink", tools("outside"));
        const QList<CleanItem> items = {filesItem("gone", {base + "/gone"}),
                                        filesItem("dangling", {base + "/dangling"}),
                                        filesItem("outlink", {base + "/outlink"})};
        const Deleter::Outcome outcome = run(items, disposal);
        EXPECT_EQ(outcome.errors, QStringList()) << "to the Trash: " << toTrash;
        EXPECT_EQ(outcome.deletedIDs, QStringList({"gone", "dangling", "outlink"}));
        EXPECT_FALSE(present(base + "/dangling"));
        EXPECT_FALSE(present(base + "/outlink"));
        // The link went, never what it points to.
        EXPECT_TRUE(present(tools("outside/keep")));
    }
}

TEST_F(DeleterTest, PathThatCannotBeExaminedIsAFailureNotGone)
{
    writeFile(home("cache/plain"), 10);
    // A path below a file: lstat fails with "not a directory", not "no such file".
    const Deleter::Outcome outcome = run({filesItem("below-file", {home("cache/plain/x")})}, Disposal::permanently);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors.first().startsWith("~/cache/plain/x: ")) << outcome.errors.first().toStdString();
}

TEST_F(DeleterTest, ContentsOnlyFolderThatCannotBeListedIsAFailure)
{
    writeFile(home("Library/Logs"), 10); // a file where a folder was expected
    Deleter::Outcome outcome = run({filesItem("logs", {home("Library/Logs")}, Category::logs, true)}, Disposal::permanently);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors.first().startsWith("~/Library/Logs: "));
    EXPECT_TRUE(present(home("Library/Logs")));

    if (runningAsRoot())
        return; // root lists any folder
    writeFile(home("Attachments/a/f"), 10);
    ::chmod(QFile::encodeName(home("Attachments")).constData(), 0);
    outcome = run({filesItem("att", {home("Attachments")}, Category::attachments, true)}, Disposal::permanently);
    ::chmod(QFile::encodeName(home("Attachments")).constData(), 0700);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    EXPECT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(present(home("Attachments/a/f")));
}

TEST_F(DeleterTest, RefusedUrlFailsTheItemButTheOthersAreRemoved)
{
    writeFile(home("Documents/letter.txt"), 10);
    writeFile(home("cache/x"), 10);
    const QString project = home("code/app");
    writeFile(project + "/build/out.o", 10);
    const Deleter::Outcome outcome =
        run({filesItem("mixed", {home("Documents"), home("cache/x")}),
             filesItem("project", {project}), filesItem("build", {project + "/build"})},
            Disposal::permanently, {project});
    EXPECT_EQ(outcome.deletedIDs, QStringList({"build"}));
    EXPECT_EQ(outcome.errors, QStringList({"Blocked for safety: ~/Documents", "Blocked for safety: ~/code/app"}));
    EXPECT_TRUE(present(home("Documents/letter.txt")));
    EXPECT_FALSE(present(home("cache/x")));
    EXPECT_TRUE(present(project));
    EXPECT_FALSE(present(project + "/build"));
}

TEST_F(DeleterTest, GuardedRemovalRefusesWithTheSafetyText)
{
    writeFile(home("Documents/a"), 10);
    writeFile(home("cache/b"), 10);
    EXPECT_EQ(RemovalSupport::removeGuarded(home("Documents"), {}, Disposal::permanently), std::optional<QString>("Blocked for safety"));
    EXPECT_EQ(RemovalSupport::removeGuarded(home("cache/../Documents"), {}, Disposal::toTrash), std::optional<QString>("Blocked for safety"));
    EXPECT_EQ(RemovalSupport::removeGuarded(home("cache"), {home("cache")}, Disposal::permanently), std::optional<QString>("Blocked for safety"));
    EXPECT_TRUE(present(home("Documents/a")));
    EXPECT_EQ(RemovalSupport::removeGuarded(home("cache/b"), {}, Disposal::permanently), std::nullopt);
    EXPECT_FALSE(present(home("cache/b")));
}

TEST_F(DeleterTest, RemovalTakesAbsolutePathsOnly)
{
    // A relative path must not be read from the working folder.
    writeFile(home("victim/file"), 10);
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        for (const QString& path : {QStringLiteral("victim"), QStringLiteral("./victim/file"), QStringLiteral("/")}) {
            EXPECT_NE(RemovalSupport::removeGuarded(path, {}, disposal), std::nullopt) << path.toStdString() << " " << int(disposal);
            const Deleter::Outcome outcome = run({filesItem("relative", {path})}, disposal);
            EXPECT_EQ(outcome.deletedIDs, QStringList()) << path.toStdString();
        }
    }
    EXPECT_TRUE(present(home("victim/file")));
    EXPECT_FALSE(present(home(".local/share/Trash/files/victim")));
}

TEST_F(DeleterTest, ItalianTexts)
{
    L10n::setItalianForTesting(true);
    writeFile(home("cache/x"), 10);
    Deleter::Outcome outcome = run({filesItem("x", {home("Documents"), home("cache/x")})}, Disposal::permanently);
    EXPECT_EQ(progress, QStringList({"Elimino: x"}));
    EXPECT_EQ(outcome.errors, QStringList({"Bloccato per sicurezza: ~/Documents"}));
    outcome = run({filesItem("y", {home("cache/gone")})}, Disposal::toTrash);
    EXPECT_EQ(progress, QStringList({"Sposto nel Cestino: y"}));
    EXPECT_EQ(RemovalSupport::removeGuarded(home("Documents"), {}, Disposal::permanently), std::optional<QString>("Bloccato per sicurezza"));
}

TEST_F(DeleterTest, ReadOnlyTreeIsRemovedOnTheSecondAttempt)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions do not stop root";
    writeFile(home("cache/tree/a/b/file"), 100);
    writeFile(home("cache/tree/a/ro-file"), 100);
    makeDir(home("cache/tree/closed/inner"));
    ::chmod(QFile::encodeName(home("cache/tree/a/ro-file")).constData(), 0400);
    ::chmod(QFile::encodeName(home("cache/tree/a/b")).constData(), 0500);
    ::chmod(QFile::encodeName(home("cache/tree/a")).constData(), 0500);
    ::chmod(QFile::encodeName(home("cache/tree/closed")).constData(), 0);
    const Deleter::Outcome outcome = run({filesItem("tree", {home("cache/tree")})}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"tree"}));
    EXPECT_FALSE(present(home("cache/tree")));
}

// An immutable folder, as root may find one, is opened up by the second
// attempt and goes; a file whose immutable or append-only flag keeps it is
// never changed (the flag once went, and with it the flag of every other link
// to the file) and is an error that names it, in words.
TEST_F(DeleterTest, AnImmutableFolderGoesButALockedFileIsNamed)
{
    writeFile(home("cache/locked/file"), 100);
    writeFile(home("cache/immutable/file"), 100);
    writeFile(home("cache/appended/file"), 100);
    // Should the deleter fail, the fixture must still go away afterwards.
    RemovalSupport::ClearFlagsAtEnd clear{
        {home("cache/locked"), home("cache/immutable/file"), home("cache/appended/file")}};
    if (!RemovalSupport::setFlag(home("cache/locked"), FS_IMMUTABLE_FL, true)
        || !RemovalSupport::setFlag(home("cache/immutable/file"), FS_IMMUTABLE_FL, true)
        || !RemovalSupport::setFlag(home("cache/appended/file"), FS_APPEND_FL, true))
        GTEST_SKIP() << "the immutable and append-only flags cannot be set here";
    ASSERT_NE(::unlink(QFile::encodeName(home("cache/locked/file")).constData()), 0); // it really is locked
    Deleter::Outcome outcome =
        run({filesItem("locked", {home("cache/locked")}), filesItem("immutable", {home("cache/immutable")}),
             filesItem("appended", {home("cache/appended")})},
            Disposal::permanently);
    EXPECT_EQ(outcome.errors,
              QStringList({"~/cache/immutable/file: it is protected from removal (immutable or append-only)",
                           "~/cache/appended/file: it is protected from removal (immutable or append-only)"}));
    EXPECT_EQ(outcome.deletedIDs, QStringList({"locked"}));
    EXPECT_FALSE(present(home("cache/locked")));
    EXPECT_TRUE(RemovalSupport::hasFlag(home("cache/immutable/file"), FS_IMMUTABLE_FL));
    EXPECT_TRUE(RemovalSupport::hasFlag(home("cache/appended/file"), FS_APPEND_FL));
    L10n::setItalianForTesting(true);
    outcome = run({filesItem("immutable", {home("cache/immutable")})}, Disposal::permanently);
    EXPECT_EQ(outcome.errors,
              QStringList({QString::fromUtf8("~/cache/immutable/file: è protetto dalla rimozione (immutabile o solo in aggiunta)")}));
}

TEST_F(DeleterTest, PermanentRemovalNeverFollowsLinksInsideTheTree)
{
    writeFile(tools("outside/a/keep"), 100);
    writeFile(home("Documents/keep"), 100);
    makeSymlink(home("cache/tree/out"), tools("outside"));
    makeSymlink(home("cache/tree/deep/docs"), home("Documents"));
    makeSymlink(home("cache/tree/deep/file"), tools("outside/a/keep"));
    const Deleter::Outcome outcome = run({filesItem("tree", {home("cache/tree")})}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_FALSE(present(home("cache/tree")));
    EXPECT_TRUE(present(tools("outside/a/keep")));
    EXPECT_TRUE(present(home("Documents/keep")));
}

// An item that holds another volume, or is one, is refused whole, naming the
// mount: a tmpfs, and a bind mount of a folder of the same device (one
// device, but not the item's data). Its own files once went up to the mount.
TEST_F(DeleterTest, AnItemHoldingAMountIsRefusedWholeNamingTheMount)
{
    RemovalSupport::PrivateMounts mounts;
    // The mount table writes blanks, tabs, line breaks and backslashes in its
    // own escapes: a mount point named with them is still known.
    const QString odd = home("cache/odd item/vol ume\\\tx\ny");
    const QStringList mountPoints = {home("cache/tree/mnt"), home("cache/mounted"), home("cache/tree/bound"), odd};
    if (!mounts.tmpfs(mountPoints.at(0)) || !mounts.tmpfs(mountPoints.at(1)) || !mounts.tmpfs(odd))
        GTEST_SKIP() << "no private mounts here";
    for (const QString& point : {mountPoints.at(0), mountPoints.at(1), odd})
        writeFile(point + "/keep", 10);
    // A bind mount of a folder of this same device: one device, but not the tree's data.
    writeFile(tools("elsewhere/keep"), 10);
    if (!mounts.bind(tools("elsewhere"), mountPoints.at(2)))
        GTEST_SKIP() << "no bind mounts here";
    writeFile(home("cache/tree/other"), 10);

    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        const Deleter::Outcome outcome =
            run({filesItem("tree", {home("cache/tree")}), filesItem("mounted", {home("cache/mounted")}),
                 filesItem("bound", {mountPoints.at(2)}), filesItem("odd", {home("cache/odd item")})},
                disposal);
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_EQ(outcome.errors, QStringList({"~/cache/tree/mnt: another volume is mounted here",
                                               "~/cache/mounted: another volume is mounted here",
                                               "~/cache/tree/bound: another volume is mounted here",
                                               FS::displayPath(odd) + ": another volume is mounted here"}));
        EXPECT_TRUE(present(home("cache/tree/other")));
        for (const QString& point : mountPoints)
            EXPECT_TRUE(present(point + "/keep")) << point.toStdString();
        EXPECT_FALSE(present(Trash::itemsFolder() + "/tree"));
    }
    L10n::setItalianForTesting(true);
    EXPECT_EQ(run({filesItem("tree", {home("cache/tree")})}, Disposal::permanently).errors,
              QStringList({QString::fromUtf8("~/cache/tree/mnt: un altro volume è montato qui")}));
}

TEST_F(DeleterTest, CommandItemsAndTheAdministratorRerun)
{
    // The fake administrator program runs what it is given, marked as administrator.
    writeScript(tools("admin"), "echo \"$@\" >> '" + tools("admin.log").toUtf8() + "'\nexport PULVO_AS_ADMIN=1\nexec \"$@\"\n");
    AdminRun::Testing::setProgram(tools("admin"));
    writeScript(tools("bin/fails"), "echo 'disk on fire' >&2\nexit 1\n");
    // Needs the administrator: refuses unless marked.
    const QString needsAdmin = QStringLiteral(
        "[ \"$PULVO_AS_ADMIN\" = 1 ] && exit 0; echo 'rm: /Library/x: Operation not permitted' >&2; exit 1");

    Deleter::Outcome outcome = run({commandItem("plain", tools("bin/fails"), {})}, Disposal::permanently);
    EXPECT_EQ(progress, QStringList({"plain…"}));
    EXPECT_EQ(outcome.errors, QStringList({"plain: disk on fire"}));
    EXPECT_FALSE(QFile::exists(tools("admin.log")));

    outcome = run({commandItem("admin", "/bin/sh", {"-c", needsAdmin})}, Disposal::permanently);
    EXPECT_EQ(progress, QStringList({"admin…", "Administrator password needed…"}));
    if (AdminRun::safeExecutable("/bin/sh")) {
        EXPECT_EQ(outcome.errors, QStringList());
        EXPECT_EQ(outcome.deletedIDs, QStringList({"admin"}));
        EXPECT_TRUE(QFile::exists(tools("admin.log")));
    } else {
        // Here the rerun is refused (the program's folders are writable by this
        // user, as they are for root): its answer, not the first run's, is reported.
        const Shell::Result rerun = Shell::runAsAdmin("/bin/sh", {"-c", needsAdmin}, std::chrono::seconds(10));
        EXPECT_EQ(outcome.errors, QStringList({"admin: " + rerun.message()}));
        EXPECT_EQ(outcome.deletedIDs, QStringList());
    }
}

TEST_F(DeleterTest, OllamaModelThroughTheToolAndThroughGuardedFiles)
{
    const QString root = home(".ollama/models");
    const QString manifest = root + "/manifests/registry.ollama.ai/library/llama3/8b";
    const QString digest = QString(64, 'a');
    const QString blob = root + "/blobs/sha256-" + digest;
    auto writeStore = [&] {
        writeText(manifest, "{\"layers\":[{\"digest\":\"sha256:" + digest.toUtf8() + "\"}]}");
        writeFile(blob, 1000);
    };
    CleanItem item(Category::aiModels);
    item.id = manifest;
    item.name = "Ollama › llama3:8b";
    item.removal = RemovalKind::Ollama{"llama3:8b", root, manifest};

    // Deleting permanently: the tool's own command, which here removes the manifest.
    writeScript(tools("bin/ollama"), "echo \"$@\" >> '" + tools("ollama.log").toUtf8() + "'\nrm -f '"
                                         + manifest.toUtf8() + "'\n");
    writeStore();
    Deleter::Outcome outcome = run({item}, Disposal::permanently);
    EXPECT_EQ(progress, QStringList({"Ollama: removing llama3:8b…"}));
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({manifest}));
    EXPECT_TRUE(QFile::exists(tools("ollama.log")));
    EXPECT_TRUE(present(blob)); // left to the tool

    // Moving to the Trash: the tool is not run; the files go to the Trash.
    QFile::remove(tools("ollama.log"));
    QFile::remove(blob);
    writeStore();
    outcome = run({item}, Disposal::toTrash);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({manifest}));
    EXPECT_FALSE(QFile::exists(tools("ollama.log")));
    EXPECT_FALSE(present(manifest));
    EXPECT_FALSE(present(blob));
    EXPECT_EQ(names(Trash::itemsFolder()), QStringList({"8b", "sha256-" + digest}));

    // A store outside the home folder: the guarded removal refuses its files.
    const QString outsideRoot = tools("models");
    const QString outsideManifest = outsideRoot + "/manifests/registry.ollama.ai/library/llama3/8b";
    writeText(outsideManifest, "{\"layers\":[{\"digest\":\"sha256:" + digest.toUtf8() + "\"}]}");
    item.removal = RemovalKind::Ollama{"llama3:8b", outsideRoot, outsideManifest};
    outcome = run({item}, Disposal::toTrash);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    EXPECT_EQ(outcome.errors, QStringList({"llama3:8b: Blocked for safety"}));
    EXPECT_TRUE(present(outsideManifest));
}

// A store path that no bytes stand for names no store: refused before it is
// cleaned ("x\0/../models" once read as the real store's sibling, nothing
// was removed, and the model counted as removed).
TEST_F(DeleterTest, OllamaStoreWithoutFaithfulBytesIsRefused)
{
    const QString manifest = home(".ollama/models/manifests/registry.ollama.ai/library/llama3/8b");
    writeText(manifest, "{\"layers\":[]}");
    CleanItem item(Category::aiModels);
    item.id = item.name = QStringLiteral("ollama");
    for (const QString& root : {home(".ollama/x") + QChar(0) + "/../models", home(".ollama/models") + QChar(0xD800)}) {
        item.removal = RemovalKind::Ollama{"llama3:8b", root, manifest};
        for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
            const Deleter::Outcome outcome = run({item}, disposal);
            EXPECT_EQ(outcome.deletedIDs, QStringList());
            EXPECT_EQ(outcome.errors, QStringList({FS::displayPath(root) + ": "
                                                   + NativePath::refusalText()}));
            EXPECT_TRUE(present(manifest));
        }
    }
}

TEST_F(DeleterTest, TrashFailureIsReportedAndTheItemStays)
{
    // A data folder that cannot exist (below a file): the Trash cannot be made.
    writeFile(home("blocker"), 1);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home("blocker/share")));
    writeFile(home("cache/b"), 10);
    const Deleter::Outcome outcome = run({filesItem("b", {home("cache/b")})}, Disposal::toTrash);
    EXPECT_EQ(outcome.errors,
              QStringList({"~/cache/b: cannot create the Trash folder: " + QString::fromLocal8Bit(std::strerror(ENOTDIR))}));
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    EXPECT_TRUE(present(home("cache/b")));
}

TEST_F(DeleterTest, InstallerRefusedByPermanentRemovalIsRecycled)
{
    const QString apps = tools("Applications");
    const QString installer = apps + "/Install macOS Sonoma.app";
    RemovalSupport::writeBundle(installer, "com.apple.InstallAssistant.Sonoma");
    // Something the removal cannot take even after widening, while the bundle
    // can still be moved: an append-only folder inside it (the widening
    // clears the immutable flag only).
    const QString shared = QStringLiteral("/Contents/SharedSupport");
    writeFile(installer + shared + "/InstallInfo.plist", 10);
    // Where the guard lets it go, but no installer.
    const QString other = home("cache/Install Something.app");
    RemovalSupport::writeBundle(other, "com.example.Something");
    writeFile(other + shared + "/data", 10);
    RemovalSupport::ClearFlagsAtEnd clear{{installer + shared, Trash::itemsFolder() + "/Install macOS Sonoma.app" + shared,
                                           other + shared}};
    if (!RemovalSupport::setFlag(installer + shared, FS_APPEND_FL, true)
        || !RemovalSupport::setFlag(other + shared, FS_APPEND_FL, true))
        GTEST_SKIP() << "the append-only flag cannot be set here";

    Deleter::Outcome outcome = run({filesItem("installer", {installer}, Category::system)}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"installer"}));
    EXPECT_FALSE(present(installer));
    EXPECT_TRUE(present(Trash::itemsFolder() + "/Install macOS Sonoma.app" + shared + "/InstallInfo.plist"));

    // Any other application that cannot be removed is reported, never recycled.
    outcome = run({filesItem("other", {other})}, Disposal::permanently);
    EXPECT_EQ(outcome.deletedIDs, QStringList());
    EXPECT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(present(other));
    EXPECT_FALSE(present(Trash::itemsFolder() + "/Install Something.app"));
}

// The second attempt widens the folders it removes and nothing else: not
// what a link in the tree points to, and not a file, whose mode and flags its
// other links share: a read-only module folder holding a hard link to
// ~/keep/secret (0400) once left that file 0600, and an immutable file linked
// from outside lost its flag. On Linux, removing an entry needs rights on its
// folder only.
TEST_F(DeleterTest, TheSecondAttemptWidensFoldersOnly)
{
    const QString module = home("cache/gomod/mod@v1");
    writeFile(module + "/file.go", 10);
    writeFile(home("keep/secret"), 10);
    writeFile(home("keep/locked"), 10);
    writeFile(tools("target"), 10);
    ::chmod(QFile::encodeName(home("keep/secret")).constData(), 0400);
    ::chmod(QFile::encodeName(tools("target")).constData(), 0444);
    makeSymlink(module + "/link", tools("target"));
    ASSERT_EQ(::link(QFile::encodeName(home("keep/secret")).constData(), QFile::encodeName(module + "/secret").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(home("keep/locked")).constData(), QFile::encodeName(module + "/locked").constData()), 0);
    RemovalSupport::ClearFlagsAtEnd clear{{module, home("keep/locked")}};
    // What stops the first attempt: a closed folder, or for root an immutable one.
    const bool root = runningAsRoot();
    if (root && (!RemovalSupport::setFlag(home("keep/locked"), FS_IMMUTABLE_FL, true)
                 || !RemovalSupport::setFlag(module, FS_IMMUTABLE_FL, true)))
        GTEST_SKIP() << "the immutable flag cannot be set here";
    ::chmod(QFile::encodeName(module).constData(), 0555);

    const Deleter::Outcome outcome = run({filesItem("gomod", {home("cache/gomod")})}, Disposal::permanently);
    EXPECT_EQ(mode(home("keep/secret")), 0400);
    EXPECT_EQ(mode(tools("target")), 0444);
    EXPECT_FALSE(present(module + "/secret"));
    EXPECT_FALSE(present(module + "/file.go"));
    if (root) {
        EXPECT_TRUE(RemovalSupport::hasFlag(home("keep/locked"), FS_IMMUTABLE_FL));
        EXPECT_EQ(outcome.errors,
                  QStringList({"~/cache/gomod/mod@v1/locked: it is protected from removal (immutable or append-only)"}));
    } else {
        EXPECT_EQ(outcome.errors, QStringList());
        EXPECT_FALSE(present(home("cache/gomod")));
    }
}

// What the desktop's Trash programs put in the home Trash, Pulvo counts and
// empties with its records, also with the Trash on; the programs then list
// nothing.
TEST_F(DeleterTest, WhatTheDesktopTrashProgramsTrashedIsCountedAndEmptiedWithItsRecords)
{
    if (const QString missing = RemovalSupport::missingTrashPrograms(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    writeText(home("documents/by trash-put.txt"), "a");
    writeFile(home("documents/by gio/inner.bin"), 100);
    ASSERT_TRUE(RemovalSupport::runClient("trash-put", {home("documents/by trash-put.txt")}, home.path()).ran);
    ASSERT_TRUE(RemovalSupport::runClient("dbus-run-session", {"--", "gio", "trash", home("documents/by gio")}, home.path()).ran);
    ASSERT_EQ(names(Trash::itemsFolder()), QStringList({"by gio", "by trash-put.txt"}));

    const CleanItem trash = scannedTrash();
    EXPECT_EQ(trash.detail, "2 items you already trashed.");
    const Deleter::Outcome outcome = run({trash}, Disposal::toTrash);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"trash"}));
    EXPECT_EQ(names(Trash::itemsFolder()), QStringList());
    EXPECT_EQ(names(Trash::folder() + "/info"), QStringList());
    EXPECT_EQ(RemovalSupport::runClient("trash-list", {}, home.path()).output, QByteArray());
    EXPECT_EQ(RemovalSupport::runClient("dbus-run-session", {"--", "gio", "trash", "--list"}, home.path()).output,
              QByteArray());
}

// A tree far deeper than the descriptors the process may open is removed for
// good, and moved to the Trash and emptied from there: the removal once held
// a folder open per level and stopped with "Too many open files", removing
// nothing, in both ways.
TEST_F(DeleterTest, ATreeDeeperThanTheDescriptorLimitIsRemovedInBothWays)
{
    const int levels = 500; // eight times the limit
    DeepComb permanent(home("cache/deep"), levels, 1);
    DeepComb trashed(home("cache/deep-trashed"), levels, 1);
    TestSupport::DescriptorLimit limit(64);

    Deleter::Outcome outcome = run({filesItem("deep", {permanent.path()})}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"deep"}));
    EXPECT_FALSE(present(permanent.path()));

    outcome = run({filesItem("trashed", {trashed.path()})}, Disposal::toTrash);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(names(Trash::itemsFolder()), QStringList({"deep-trashed"}));
    outcome = run({scannedTrash()}, Disposal::permanently);
    EXPECT_EQ(outcome.errors, QStringList());
    EXPECT_EQ(outcome.deletedIDs, QStringList({"trash"}));
    EXPECT_EQ(names(Trash::itemsFolder()), QStringList());
    EXPECT_EQ(names(Trash::folder() + "/info"), QStringList());
}

// A file system that never answers (FUSE, as sshfs when the network drops)
// inside an item, or at it, is refused without ever being asked anything, in
// both ways: nothing waits on it, and nothing is moved or removed.
TEST_F(DeleterTest, AMountThatNeverAnswersIsRefusedWithoutWaitingOnIt)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(home("cache/remote-item/own"), 10);
    if (!mounts.hungFuse(home("cache/remote-item/remote")) || !mounts.hungFuse(home("cache/remote")))
        GTEST_SKIP() << "no FUSE mounts here";
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        Deleter::Outcome outcome;
        ASSERT_TRUE(RemovalSupport::returnsWithoutWaitingOnMounts(mounts, [&] {
            outcome = run({filesItem("holder", {home("cache/remote-item")}), filesItem("remote", {home("cache/remote")})},
                          disposal);
        })) << "the removal waited on a mount that never answers";
        EXPECT_EQ(outcome.errors, QStringList({"~/cache/remote-item/remote: another volume is mounted here",
                                               "~/cache/remote: another volume is mounted here"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_TRUE(present(home("cache/remote-item/own")));
    }

    // An item inside it, offered before its server stopped answering: looked
    // at within the deadline, and given up there (it once held the cleanup
    // for as long as the server did not answer).
    MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(300));
    const auto restore = qScopeGuard([] { MountDeadline::setDeadlineForTesting(std::chrono::milliseconds(0)); });
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        Deleter::Outcome outcome;
        ASSERT_TRUE(RemovalSupport::returnsWithoutWaitingOnMounts(mounts, [&] {
            outcome = run({filesItem("inside", {home("cache/remote/old.zip")})}, disposal);
        })) << "the removal waited on a mount that never answers";
        EXPECT_EQ(outcome.errors,
                  QStringList({"~/cache/remote/old.zip: it does not answer; it is on a network or FUSE file system"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList());
    }
}

// A kept place behind a file system that never answers (~/Music, a link into
// an sshfs mount whose server is gone) holds no cleanup: it is passed over
// after a while, the link itself is still kept by its own identity, and what
// may go goes, in both ways.
TEST_F(DeleterTest, AKeptPlaceBehindAFileSystemThatNeverAnswersHoldsNothing)
{
    RemovalSupport::PrivateMounts mounts;
    if (!mounts.hungFuse(tools("nas")))
        GTEST_SKIP() << "no FUSE mounts here";
    makeSymlink(home("Music"), tools("nas/Music"));
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        writeFile(home("cache/x"), 10);
        Deleter::Outcome outcome;
        ASSERT_TRUE(RemovalSupport::returnsWithoutWaitingOnMounts(mounts, [&] {
            outcome = run({filesItem("x", {home("cache/x")}), filesItem("music", {home("Music")})}, disposal);
        })) << "the cleanup waited on a mount that never answers";
        EXPECT_EQ(outcome.errors, QStringList({"Blocked for safety: ~/Music"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList({"x"}));
        EXPECT_FALSE(present(home("cache/x")));
        EXPECT_TRUE(QFileInfo(home("Music")).isSymLink());
    }
}

// The home folder bound again inside itself is never carried into the Trash
// nor removed through (emptying the Trash would then have taken the home's
// files), also where an item is reached through such a binding, which does
// not show the mounts below it: the mount is known by its place in its own
// file system, whatever way leads there.
TEST_F(DeleterTest, AHomeBoundInsideItselfIsNeverCarriedAwayNorRemovedThrough)
{
    RemovalSupport::PrivateMounts mounts;
    writeFile(home("cache/app0/own"), 10);
    writeFile(home("cache/app1/own"), 10);
    if (!mounts.bind(home.path(), home("cache/app0/home-again")) || !mounts.tmpfs(home("cache/app1/volume"))
        || !mounts.bind(home.path(), home("cycle")))
        GTEST_SKIP() << "no private mounts here";
    writeFile(home("cache/app1/volume/keep"), 10);
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        const Deleter::Outcome outcome =
            run({filesItem("app0", {home("cache/app0")}), filesItem("app1", {home("cycle/cache/app1")})}, disposal);
        EXPECT_EQ(outcome.errors, QStringList({"~/cache/app0/home-again: another volume is mounted here",
                                               "~/cycle/cache/app1/volume: another volume is mounted here"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_TRUE(present(home("cache/app0/own")));
        EXPECT_TRUE(present(home("cache/app1/own")));
        EXPECT_TRUE(present(home("cache/app1/volume/keep")));
    }
}

// A btrfs subvolume is another file system for every removal, as a mount is,
// though no mount table lists it: an item that holds one is refused whole
// before anything is moved or removed, in both modes, naming it (its other
// files once went, then the item failed with a bare "Invalid cross-device
// link"); an item that is one is refused, saying so. A subvolume that appears
// once the item was judged stops the removal there, named alike.
TEST_F(DeleterTest, ABtrfsSubvolumeIsRefusedWholeAndNamed)
{
    makeDir(home("code"));
    const TestSupport::BtrfsVolume btrfs(tools("btrfs.img"), home("code"));
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.why;
    writeFile(home("code/app/node_modules/left-pad/index.js"), 10);
    btrfs.makeSubvolume(home("code/app/node_modules/subsv"));
    btrfs.makeSubvolume(home("code/sv"));
    writeFile(home("code/app/node_modules/subsv/keep"), 10);
    writeFile(home("code/sv/keep"), 10);
    writeFile(home("code/plain/x"), 10);
    const QList<CleanItem> items = {filesItem("modules", {home("code/app/node_modules")}),
                                    filesItem("sv", {home("code/sv")}), filesItem("plain", {home("code/plain")})};
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        const Deleter::Outcome outcome = run(items, disposal);
        EXPECT_EQ(outcome.errors, QStringList({"~/code/app/node_modules/subsv: a btrfs subvolume is inside",
                                               "~/code/sv: it is a btrfs subvolume"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList({"plain"}));
        EXPECT_TRUE(present(home("code/app/node_modules/left-pad/index.js")));
        EXPECT_TRUE(present(home("code/app/node_modules/subsv/keep")));
        EXPECT_TRUE(present(home("code/sv/keep")));
    }
    L10n::setItalianForTesting(true);
    EXPECT_EQ(run({items.first(), items.at(1)}, Disposal::permanently).errors,
              QStringList({QString::fromUtf8("~/code/app/node_modules/subsv: c'è un sottovolume btrfs al suo interno"),
                           QString::fromUtf8("~/code/sv: è un sottovolume btrfs")}));
    L10n::setItalianForTesting(false);

    // Past the judgement, the removal itself never enters one.
    const UniqueFd app(::open(QFile::encodeName(home("code/app")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<RemovalFailure> failure = TreeRemoval::remove(app.get(), "node_modules");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->where, "subsv");
    EXPECT_EQ(failure->reasonText(), "it is a btrfs subvolume");
    EXPECT_TRUE(present(home("code/app/node_modules/subsv/keep")));
}

// A Trash that holds a mount inside an entry (moved there by another program,
// or mounted there since) is not emptied at all: the mount and what it shows
// stay, and so does every entry with its record.
TEST_F(DeleterTest, ATrashHoldingAMountIsNotEmptied)
{
    RemovalSupport::PrivateMounts mounts;
    RemovalSupport::makeHomeTrash();
    const QString files = Trash::itemsFolder();
    writeFile(files + "/old.bin", 10);
    writeText(Trash::folder() + "/info/old.bin.trashinfo", "[Trash Info]\nPath=/x/old.bin\n");
    writeFile(files + "/holder/own", 10);
    writeFile(tools("elsewhere/keep"), 10);
    if (!mounts.tmpfs(files + "/holder/volume") || !mounts.bind(tools("elsewhere"), files + "/bound/b"))
        GTEST_SKIP() << "no private mounts here";
    writeFile(files + "/holder/volume/keep", 10);
    const CleanItem trash = scannedTrash();
    for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
        const Deleter::Outcome outcome = run({trash}, disposal);
        EXPECT_EQ(outcome.errors,
                  QStringList({"~/.local/share/Trash/files/bound/b: another volume is mounted here"}));
        EXPECT_EQ(outcome.deletedIDs, QStringList());
        EXPECT_EQ(names(files), QStringList({"bound", "holder", "old.bin"}));
        EXPECT_TRUE(present(files + "/holder/own"));
        EXPECT_TRUE(present(files + "/holder/volume/keep"));
        EXPECT_TRUE(present(tools("elsewhere/keep")));
        EXPECT_EQ(names(Trash::folder() + "/info"), QStringList({"old.bin.trashinfo"}));
    }
}
