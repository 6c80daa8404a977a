// One cleanup from the window down to the disk: the real model, scanner and
// deleter behind the main window, over a home built here. Scan is clicked,
// one finding ticked on its row, Delete clicked and confirmed; then exactly
// that finding is gone (or in the home's Trash), and the history and the
// summary tell what happened. Then a whole selection that empties the Trash
// while moving the rest there, in every order.
#include "HangGuard.h"
#include "ResultsTestSupport.h"
#include "app/AppModel.h"
#include "app/AppTestSupport.h"
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "platform/Applications.h"
#include "platform/SettingsStore.h"
#include "removal/RemovalSupport.h"
#include "scan/Scanner.h"
#include "tools/Shell.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/main/MainWindow.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/shell/PulvoApp.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QTimer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::daysAgo;
using TestSupport::writeFile;
using TestSupport::writeText;

using AppTest::MB;

// Every entry below the folder, by relative path: what it is and, for a file,
// its size, modification time and contents; a link by its target. Never
// follows a link.
QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(folder.size() + 1);
        const struct stat st = TestSupport::lstatOf(path);
        if (S_ISLNK(st.st_mode)) {
            entries[relative] = QStringLiteral("link ") + QFile::symLinkTarget(path);
        } else if (S_ISDIR(st.st_mode)) {
            entries[relative] = QStringLiteral("folder %1").arg(st.st_mode & 07777, 0, 8);
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            entries[relative] = QStringLiteral("file %1 %2 %3 %4")
                                    .arg(st.st_mode & 07777, 0, 8)
                                    .arg(st.st_size)
                                    .arg(qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec)
                                    .arg(QString::fromLatin1(hash.result().toHex()));
        }
    }
    return entries;
}

// The entries of `entries` at or below `prefix`, moved below `to` (or dropped when `to` is empty).
QMap<QString, QString> moved(const QMap<QString, QString>& entries, const QString& prefix, const QString& to)
{
    QMap<QString, QString> result;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const bool inside = it.key() == prefix || it.key().startsWith(prefix + '/');
        if (!inside)
            result.insert(it.key(), it.value());
        else if (!to.isEmpty())
            result.insert(to + it.key().mid(prefix.size()), it.value());
    }
    return result;
}

// What `after` has that `expected` has not ("+"), and the other way round ("-").
QStringList differences(const QMap<QString, QString>& after, const QMap<QString, QString>& expected)
{
    QStringList lines;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (expected.value(it.key()) != it.value())
            lines.append(QStringLiteral("+ %1: %2").arg(it.key(), it.value()));
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (after.value(it.key()) != it.value())
            lines.append(QStringLiteral("- %1: %2").arg(it.key(), it.value()));
    }
    return lines;
}

// The real model, scanner and deleter around a fixture home: settings, the
// temporary root and the tool folder lie apart from the home, so that the
// home's snapshot holds only what a cleanup may touch.
struct Surroundings {
    TestSupport::ScratchDir outside{QStringLiteral("CleanupEndToEnd-outside")};
    TestSupport::FixtureHome home;

    Surroundings()
    {
        SettingsStore::setFolderForTesting(outside("settings"));
        TestSupport::makeDir(outside("tmp"));
        FS::Testing::setTempRoots(std::nullopt, std::nullopt, outside("tmp"));
        TestSupport::makeDir(outside("bin"));
        Shell::Testing::setSearchDirectories(QStringList{outside("bin")}); // no real tool runs
        Applications::setFoldersForTesting({outside("Applications")}, {outside("desktop")});
        qputenv("XDG_DATA_HOME", home(".local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", outside("xdg-config").toUtf8());
        for (const char* variable : {"OLLAMA_MODELS", "HF_HOME", "HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE"})
            qunsetenv(variable);
    }

    // The real services, but fixed volume figures (so the history counts the
    // items' sizes, not what else changed on the disk meanwhile) and no update check.
    static AppModel::Services services()
    {
        AppModel::Services services;
        services.currentDisk = [] { return DiskInfo{QStringLiteral("Disk"), 1'000'000'000'000, 400'000'000'000}; };
        services.updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9/")); // nothing listens
        return services;
    }
};

// Shows the window, sets "Move to Trash" and clicks Scan; the results are shown.
void showAndScan(MainWindow& window, AppModel& model, bool toTrash)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    auto* trashBox = window.findChild<QCheckBox*>(QStringLiteral("moveToTrashBox"));
    ASSERT_TRUE(trashBox);
    if (trashBox->isChecked() != toTrash)
        trashBox->click();
    ASSERT_EQ(model.moveToTrash(), toTrash);

    auto* scan = window.findChild<QPushButton*>(QStringLiteral("welcomeScanButton"));
    ASSERT_TRUE(scan && scan->isVisible());
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.hasScanned() && model.phase() == AppModel::Phase::idle; }, 60000));
    ASSERT_EQ(window.pane(), MainWindow::Pane::results);
}

// Clicks Delete and confirms; the cleanup has ended and its summary is shown.
void deleteAndConfirm(MainWindow& window, AppModel& model)
{
    auto* deleteButton = window.findChild<QPushButton*>(QStringLiteral("deleteButton"));
    ASSERT_TRUE(deleteButton && deleteButton->isEnabled());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.deleteConfirmation() != nullptr; }));
    auto* confirm = window.deleteConfirmation()->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model.phase() == AppModel::Phase::idle && window.summaryAlert() != nullptr; }, 60000));
}

TEST(CleanupEndToEnd, OneTickedFindingGoesAndNothingElseChanges)
{
    struct Case {
        bool toTrash;
        QString titleLead;
    };
    const QList<Case> cases{
        {false, QStringLiteral("Freed ")},
        {true, QStringLiteral("Moved to the Trash: ")},
    };
    WidgetTestApp app;
    L10n::setItalianForTesting(false);
    // The download is old by the date set on it, as where no birth time is recorded.
    const TestSupport::WithoutBirthTimes withoutBirthTimes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toTrash ? "to the Trash" : "deleted");
        Surroundings surroundings;
        const TestSupport::FixtureHome& home = surroundings.home;

        // Findings of several kinds.
        const QString cache = home("Library/Caches/com.example.big");
        writeFile(cache + "/data", 6 * MB);
        writeFile(cache + "/index/part", 300'000);
        TestSupport::makeSymlink(cache + "/report", home("Documents/report.txt")); // goes as itself
        writeText(home("Projects/app/package.json"), "{}", daysAgo(30));
        writeFile(home("Projects/app/node_modules/x/index.js"), 7 * MB);
        writeFile(home("Downloads/installer-2021.dmg"), 21 * MB, daysAgo(400));
        // What no cleanup may touch.
        writeText(home("Documents/report.txt"), "quarterly figures\n", daysAgo(3));
        writeText(home("Projects/app/src/main.js"), "console.log(1)\n");
        writeFile(home("Library/Caches/com.example.small/data"), 10'000);
        writeText(home("Desktop/notes.txt"), "remember\n");
        if (c.toTrash) {
            writeText(home(".local/share/Trash/files/old.txt"), "trashed before\n");
            writeText(home(".local/share/Trash/info/old.txt.trashinfo"), "[Trash Info]\nPath=/old.txt\n");
        }
        const QMap<QString, QString> before = snapshot(home.path());

        AppModel model(Surroundings::services());
        MainWindow window(model);
        ASSERT_NO_FATAL_FAILURE(showAndScan(window, model, c.toTrash));

        QStringList found;
        for (const CleanItem& item : model.items())
            found.append(item.id);
        for (const QString& id : {cache, home("Projects/app/node_modules"), home("Downloads/installer-2021.dmg")})
            EXPECT_TRUE(found.contains(id)) << id.toStdString() << "\n" << found.join('\n').toStdString();
        EXPECT_FALSE(found.contains(home("Library/Caches/com.example.small"))); // below the floor
        const auto ticked = std::find_if(model.items().begin(), model.items().end(),
                                         [&](const CleanItem& item) { return item.id == cache; });
        ASSERT_NE(ticked, model.items().end());
        ASSERT_EQ(ticked->safety, Safety::regenerable);
        const qint64 size = ticked->size;
        // Every block of the folder, its entries and the link, each once.
        EXPECT_EQ(size, TestSupport::allocated(cache) + TestSupport::allocated(cache + "/data")
                            + TestSupport::allocated(cache + "/index") + TestSupport::allocated(cache + "/index/part")
                            + TestSupport::allocated(cache + "/report"));

        // Tick it on its own row, as a pointer would.
        auto* list = namedChild<ResultsList>(window, QStringLiteral("resultsList"));
        const ResultsModel* rows = rowsOf(*list);
        const QModelIndex row = rows->index(rows->rowOfItem(cache));
        ASSERT_TRUE(row.isValid());
        QListView* view = viewOf(*list);
        view->scrollTo(row);
        settle();
        const QRect box = list->controlRect(row, ResultsDelegate::Hit::checkBox);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        settle();
        ASSERT_EQ(model.selection(), QSet<QString>{cache});

        ASSERT_NO_FATAL_FAILURE(deleteAndConfirm(window, model));

        // Exactly the ticked finding left its place.
        const QString relative = cache.mid(home.path().size() + 1);
        EXPECT_FALSE(QFileInfo::exists(cache));
        EXPECT_TRUE(QFileInfo(home("Documents/report.txt")).isFile());
        QMap<QString, QString> expected = moved(before, relative, c.toTrash ? ".local/share/Trash/files/com.example.big"
                                                                            : QString());
        QMap<QString, QString> after = snapshot(home.path());
        if (c.toTrash) {
            // Its record says where it was; it is the only new one.
            const QString record = QStringLiteral(".local/share/Trash/info/com.example.big.trashinfo");
            QFile info(home(record));
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = info.readAll().split('\n');
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines[0], "[Trash Info]");
            EXPECT_EQ(lines[1], "Path=" + QFile::encodeName(cache).toPercentEncoding("/"));
            ASSERT_TRUE(lines[2].startsWith("DeletionDate=")) << lines[2].toStdString();
            const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate);
            EXPECT_TRUE(deleted.isValid()) << lines[2].toStdString();
            EXPECT_LT(std::abs(deleted.secsTo(QDateTime::currentDateTime())), 600) << lines[2].toStdString();
            after.remove(record);
        }
        EXPECT_TRUE(differences(after, expected).isEmpty()) << differences(after, expected).join('\n').toStdString();

        ASSERT_EQ(model.history().size(), 1);
        EXPECT_EQ(model.history().first().bytes, size);
        EXPECT_EQ(model.history().first().count, 1);
        EXPECT_EQ(model.history().first().disposal, c.toTrash ? Disposal::toTrash : Disposal::permanently);
        QStringList left;
        for (const CleanItem& item : model.items())
            left.append(item.id);
        found.removeOne(cache);
        EXPECT_EQ(left, found);
        EXPECT_EQ(window.summaryAlert()->text(), c.titleLead + formatBytes(size));

        QTest::mouseClick(window.summaryAlert()->defaultButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.summary(); }));
    }
}

}

// With "Move to Trash" on, Select regenerable ticks "Empty the Trash" along
// with the rest. Whatever place the Trash item has in the run, it removes
// only what the Trash held before the run: every other item ends in the Trash
// with its record, a name an old entry had included (once everything moved
// there before it in the run was lost for good, while the summary said it
// was in the Trash).
TEST(CleanupEndToEnd, EmptyingTheTrashKeepsWhatTheSameRunMovedThere)
{
    WidgetTestApp app;
    L10n::setItalianForTesting(false);
    QList<Category> order = {Category::trash, Category::appCaches, Category::projects, Category::logs};
    do {
        QStringList orderText;
        for (const Category category : std::as_const(order))
            orderText.append(CategoryInfo::caseName(category));
        SCOPED_TRACE(orderText.join(' ').toStdString());
        Surroundings surroundings;
        const TestSupport::FixtureHome& home = surroundings.home;
        const QString cache = home("Library/Caches/com.example.big");
        writeFile(cache + "/data", 6 * MB);
        TestSupport::makeSymlink(cache + "/report", home("Documents/report.txt"));
        writeText(home("Documents/report.txt"), "quarterly figures\n", daysAgo(3));
        writeText(home("Projects/app/package.json"), "{}", daysAgo(30));
        writeFile(home("Projects/app/node_modules/x/index.js"), 7 * MB);
        writeFile(home("Library/Logs/app.log"), 6 * MB);
        writeText(home("Library/Logs/report.pdf"), "a report of the logs\n");
        const QString trash = QStringLiteral(".local/share/Trash");
        writeText(home(trash + "/files/old.txt"), "trashed before\n");
        writeText(home(trash + "/files/report.pdf"), "trashed before too\n");
        writeText(home(trash + "/info/old.txt.trashinfo"), "[Trash Info]\nPath=/old.txt\n");
        writeText(home(trash + "/info/report.pdf.trashinfo"), "[Trash Info]\nPath=/report.pdf\n");
        const QMap<QString, QString> before = snapshot(home.path());

        // The real scan, its findings put in this case's order.
        AppModel::Services services = Surroundings::services();
        services.scan = [order](const ScanOptions& options, const Scanner::Report& report) {
            ScanResult result = Scanner(report).scan(options);
            const auto rank = [&](const CleanItem& item) {
                return order.contains(item.category) ? order.indexOf(item.category) : order.size();
            };
            std::stable_sort(result.items.begin(), result.items.end(),
                             [&](const CleanItem& a, const CleanItem& b) { return rank(a) < rank(b); });
            return result;
        };
        AppModel model(services);
        MainWindow window(model);
        ASSERT_NO_FATAL_FAILURE(showAndScan(window, model, true));
        auto* regenerable = window.findChild<QPushButton*>(QStringLiteral("selectRegenerableButton"));
        ASSERT_TRUE(regenerable && regenerable->isVisible());
        QTest::mouseClick(regenerable, Qt::LeftButton);
        settle();
        QList<Category> selected;
        for (const CleanItem& item : model.selectedItems())
            selected.append(item.category);
        ASSERT_EQ(selected, order);
        ASSERT_NO_FATAL_FAILURE(deleteAndConfirm(window, model));
        EXPECT_EQ(model.summary()->errors, QStringList());
        EXPECT_EQ(model.summary()->deletedCount, 4);

        // The old entries went for good, with their records; everything the
        // run moved is in the Trash, its record naming where it was.
        QMap<QString, QString> after = snapshot(home.path());
        QMap<QString, QString> expected = before;
        for (const char* old : {"files/old.txt", "files/report.pdf", "info/old.txt.trashinfo",
                                   "info/report.pdf.trashinfo"})
            expected = moved(expected, trash + '/' + QLatin1String(old), QString());
        QStringList origins;
        const QMap<QByteArray, QByteArray> records = RemovalSupport::trashRecords(home(trash));
        for (auto it = records.begin(); it != records.end(); ++it) {
            const QString origin = QFile::decodeName(it.value());
            const QString entry = trash + "/files/" + QFile::decodeName(it.key());
            origins.append(origin);
            expected = moved(expected, origin.mid(home.path().size() + 1), entry);
            after.remove(trash + "/info/" + QFile::decodeName(it.key()) + ".trashinfo");
        }
        origins.sort();
        EXPECT_EQ(origins.join('\n').toStdString(),
                  QStringList({cache, home("Library/Logs/app.log"), home("Library/Logs/report.pdf"),
                               home("Projects/app/node_modules")})
                      .join('\n')
                      .toStdString());
        EXPECT_TRUE(differences(after, expected).isEmpty()) << differences(after, expected).join('\n').toStdString();

        ASSERT_EQ(model.history().size(), 1);
        EXPECT_EQ(model.history().first().count, 4);
        EXPECT_EQ(model.history().first().disposal, Disposal::toTrash);
    } while (std::next_permutation(order.begin(), order.end()));
}

// A home seeded with everything a reader, a walk or a window could trip on
// (FIFOs and endless files where files are parsed, links from probed folders
// to "/", names that are not UTF-8 or read as markup, a tree far deeper than
// PATH_MAX): the scan ends, its findings keep their real paths, the map of the
// home is measured and its tiles hovered, and Ctrl+Q ends the run at once.
TEST(CleanupEndToEnd, AHostileHomeIsScannedAndMappedAndCtrlQQuitsRightAfter)
{
    WidgetTestApp app;
    L10n::setItalianForTesting(false);
    Surroundings surroundings;
    const TestSupport::FixtureHome& home = surroundings.home;
    const TestSupport::WithoutBirthTimes withoutBirthTimes;
    TestSupport::seedHostileHome(home, surroundings.outside("Applications"), surroundings.outside("desktop"));
    const TestSupport::DeepComb comb(home("Projects/deep"), 3000, 1, {2990}, 6'000'000);
    // Markup names resolve their pictures against the working folder, where a FIFO waits.
    const QByteArray workingFolder = QFile::encodeName(QDir::currentPath());
    ASSERT_EQ(::chdir(QFile::encodeName(home.path()).constData()), 0);

    const HangGuard guard("a scan, a map and Ctrl+Q over a hostile home", std::chrono::seconds(240));
    PulvoApp shell;
    shell.start(Surroundings::services());
    MainWindow& window = shell.mainWindow();
    AppModel& model = shell.model();
    ASSERT_NO_FATAL_FAILURE(showAndScan(window, model, true));

    QStringList found;
    for (const CleanItem& item : model.items())
        found.append(item.id);
    for (const QString& name : TestSupport::hostileCacheNames())
        EXPECT_TRUE(found.contains(home("Library/Caches/") + name)) << NativePath::displayText(name).toStdString();
    for (const QString& id : found)
        EXPECT_TRUE(id.startsWith(home.path() + '/')) << NativePath::displayText(id).toStdString();

    model.setTab(AppModel::Tab::map);
    model.diskMap().load(home.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.diskMap().loading(); }, 120000));
    settle();
    auto* canvas = window.findChild<DiskMapCanvas*>();
    ASSERT_TRUE(canvas && canvas->isVisible());
    EXPECT_FALSE(canvas->tiles().isEmpty());
    for (const DiskMapCanvas::Tile& tile : canvas->tiles()) {
        const QPoint at = tile.inner.center().toPoint();
        QTest::mouseMove(canvas, at);
        QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &help);
        settle();
    }

    QTimer::singleShot(0, &window, [&window] {
        window.activateWindow();
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    ::chdir(workingFolder.constData());
}
