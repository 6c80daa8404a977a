// The disk-map tab on a real fixture home: its states, toolbar, breadcrumbs,
// legend and the actions of its tiles.
#include "WidgetTestSupport.h"
#include "diskmap/DiskMapModel.h"
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/EmptyStatePane.h"
#include "ui/kit/ProgressPane.h"
#include "walk/StopRequest.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

using namespace TestSupport;

namespace {

// Each test gets its own fixture home holding three entries of known sizes, plus the widget
// application every view needs; `home` builds absolute paths inside that home.
class DiskMapViewTest : public ::testing::Test {
protected:
    // English is set before anything is built, so every expected string below is the English one,
    // and the files are written before any view exists, so the first measurement of the home finds
    // them.
    DiskMapViewTest()
    {
        L10n::setItalianForTesting(false);
        // Projects (300000 bytes through app/build.bin) is larger than Movies (200000), which is
        // larger than notes.txt (50000); tests count on this order, for example tile 0 being
        // Projects when the keyboard first reaches the map.
        writeFile(home("Projects/app/build.bin"), 300000);
        writeFile(home("Movies/clip.mov"), 200000);
        writeFile(home("notes.txt"), 50000);
    }

    template <class T>
    T* part(DiskMapView& view, const char* name)
    {
        // Parts of the view are found by object name, so renaming a widget's object name in the
        // view breaks these lookups.
        return namedChild<T>(view, QString::fromLatin1(name));
    }

    DiskMapCanvas* canvasOf(DiskMapView& view) { return part<DiskMapCanvas>(view, "diskMapCanvas"); }

    // The tile of the entry at the path.
    DiskMapCanvas::Tile tileOf(DiskMapView& view, const QString& path)
    {
        // Only tiles with a node index of zero or more are matched, which leaves out the others
        // tile whose node is -1.
        const DiskMapCanvas* canvas = canvasOf(view);
        for (const DiskMapCanvas::Tile& tile : canvas->tiles())
            if (tile.node >= 0 && canvas->nodes()[tile.node].url == path)
                return tile;
        // A non-fatal failure is recorded and a default Tile is returned, so the calling test
        // carries on and reports its own checks too.
        ADD_FAILURE() << "no tile for " << path.toStdString();
        return {};
    }

    // Shows the folder "many" of `count` files, f000.bin the largest, the others
    // each a little smaller than the one before.
    void showManyFiles(DiskMapModel& model, DiskMapView& view, int count)
    {
        // Names are zero-padded to three digits so that name order matches size order: i = 7 gives
        // f007.bin of 4096 * 193 = 790528 bytes. Sizes stay positive only while count is below
        // 200.
        for (int i = 0; i < count; ++i)
            writeFile(home(QStringLiteral("many/f%1.bin").arg(i, 3, 10, QChar('0'))), 4096 * (200 - i));
        // The size is set before showing, so the first layout already has the room the tile counts
        // below depend on.
        view.resize(1000, 700);
        view.show();
        model.load(home("many"));
        // Waiting here means the map is filled when the helper returns.
        model.waitForRunsForTesting();
    }

    // In an active window, as the keyboard needs it.
    static void activate(QWidget& view)
    {
        // The ASSERT inside this void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    static void showActive(QWidget& view)
    {
        view.resize(900, 600);
        view.show();
        activate(view);
    }

    // The stacked widget shows one of the measuring pane, the empty state or the map, so its
    // current widget tells which state the view is in.
    QWidget* shownContent(DiskMapView& view) { return view.findChild<QStackedWidget*>()->currentWidget(); }

    QList<QToolButton*> crumbs(DiskMapView& view)
    {
        // The crumbs are the tool buttons inside the scroll area's widget, in the order
        // findChildren returns them, which the tests take as left to right.
        return part<QScrollArea>(view, "breadcrumbs")->widget()->findChildren<QToolButton*>();
    }

    QStringList crumbTexts(DiskMapView& view)
    {
        QStringList texts;
        for (QToolButton* button : crumbs(view))
            texts << button->text();
        return texts;
    }

    WidgetTestApp app;
    FixtureHome home;
};

TEST_F(DiskMapViewTest, FirstShownItMeasuresTheHomeFolderThenShowsItsMap)
{
    DiskMapModel model;
    DiskMapView view(model);
    view.resize(900, 600);
    // The generation counts loads: nothing is measured before the view is first shown.
    EXPECT_EQ(model.generation(), 0);
    view.show();
    EXPECT_EQ(model.generation(), 1);

    // While measuring: the pane, no total, the buttons off, the breadcrumbs on.
    auto* pane = part<ProgressPane>(view, "measuringPane");
    EXPECT_EQ(shownContent(view), pane);
    EXPECT_EQ(pane->message(), "Measuring " + FS::home() + "…");
    EXPECT_TRUE(pane->showsSpinner());
    EXPECT_FALSE(part<QWidget>(view, "totalLabel")->isVisibleTo(&view));
    EXPECT_FALSE(part<QToolButton>(view, "parentFolderButton")->isEnabled());
    EXPECT_FALSE(part<QToolButton>(view, "measureAgainButton")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(view, "chooseFolderButton")->isEnabled());
    EXPECT_TRUE(crumbs(view).first()->isEnabled());

    // Once the run ends the map replaces the pane, with one tile for each of the home's three
    // entries.
    model.waitForRunsForTesting();
    EXPECT_EQ(shownContent(view)->findChild<DiskMapCanvas*>(), canvasOf(view));
    EXPECT_EQ(canvasOf(view)->tiles().size(), 3);
    auto* total = part<ElidedLabel>(view, "totalLabel");
    EXPECT_TRUE(total->isVisibleTo(&view));
    EXPECT_EQ(total->text(), formatBytes(model.total()));
    EXPECT_TRUE(part<QToolButton>(view, "parentFolderButton")->isEnabled());
    EXPECT_TRUE(part<QToolButton>(view, "measureAgainButton")->isEnabled());
    EXPECT_EQ(crumbTexts(view), QStringList{"~"});
    EXPECT_EQ(crumbs(view).first()->font().weight(), QFont::DemiBold);

    // Shown again with something to show: nothing is measured.
    view.hide();
    view.show();
    EXPECT_EQ(model.generation(), 1);
}

TEST_F(DiskMapViewTest, BreadcrumbsLeadBackAndOnlyTheLastIsSemibold)
{
    DiskMapModel model;
    DiskMapView view(model);
    // The view is never shown here; the crumbs exist as soon as the load starts, while measuring
    // goes on.
    model.load(home("Projects/app"));
    EXPECT_EQ(crumbTexts(view), QStringList({"~", "Projects", "app"}));
    const QList<QToolButton*> buttons = crumbs(view);
    EXPECT_EQ(buttons[0]->font().weight(), QFont::Normal);
    EXPECT_EQ(buttons[2]->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(buttons[1]->isEnabled()); // still while measuring
    buttons[1]->click();
    EXPECT_EQ(model.current(), home("Projects"));
    // Waiting lets the load started by the click end before the model and view are destroyed.
    model.waitForRunsForTesting();
}

// Tab goes along the toolbar as it reads, the breadcrumbs in their place
// between the parent button and Measure again, also after a folder change
// made new ones, and on to the map; the breadcrumbs' scroll area, whose focus
// could not be seen, is no stop.
TEST_F(DiskMapViewTest, TabFollowsTheToolbarWithTheBreadcrumbsInTheirPlace)
{
    DiskMapModel model;
    DiskMapView view(model);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    auto* parent = part<QToolButton>(view, "parentFolderButton");
    // The helper waits for runs first so the toolbar is in its final state, starts from the parent
    // button, and records each stop until focus comes back to it. Buttons with text are recorded
    // by their text, other widgets by object name.
    const auto tabStops = [&] {
        model.waitForRunsForTesting();
        parent->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // The bound of 20 Tabs ends the loop even if focus never returns to the parent button.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == parent)
                break;
            auto* button = qobject_cast<QAbstractButton*>(now);
            stops << (button && !button->text().isEmpty() ? button->text() : now->objectName());
        }
        return stops.join(QStringLiteral(" | ")).toStdString();
    };

    model.load(home("Projects/app"));
    EXPECT_EQ(tabStops(), "~ | Projects | app | measureAgainButton | Choose folder… | diskMapCanvas");
    // Clicking the Projects crumb loads a new folder and rebuilds the crumbs; the second check
    // shows the new buttons take the same place in the Tab order.
    crumbs(view)[1]->click();
    EXPECT_EQ(tabStops(), "~ | Projects | measureAgainButton | Choose folder… | diskMapCanvas");
}

TEST_F(DiskMapViewTest, AtTheRootTheParentButtonIsOff)
{
    DiskMapModel model;
    DiskMapView view(model);
    StopRequest::raise(); // nothing below the root is walked
    model.load("/");
    model.waitForRunsForTesting();
    // The request is cleared so that loads in later tests are not stopped.
    StopRequest::resetForTesting();
    EXPECT_EQ(crumbTexts(view), QStringList{"/"});
    EXPECT_FALSE(part<QToolButton>(view, "parentFolderButton")->isEnabled());
    EXPECT_TRUE(part<QToolButton>(view, "measureAgainButton")->isEnabled());
}

TEST_F(DiskMapViewTest, OfTwoQuickLoadsTheMapShowsTheSecond)
{
    DiskMapModel model;
    DiskMapView view(model);
    view.resize(900, 600);
    // The second load starts before the first has finished; only the second folder's entries and
    // crumbs may show once both runs end.
    model.load(home("Projects"));
    model.load(home("Movies"));
    model.waitForRunsForTesting();
    // Movies holds a single file, so exactly one node is expected.
    ASSERT_EQ(canvasOf(view)->nodes().size(), 1);
    EXPECT_EQ(canvasOf(view)->nodes().first().url, home("Movies/clip.mov"));
    EXPECT_EQ(crumbTexts(view), QStringList({"~", "Movies"}));
}

TEST_F(DiskMapViewTest, TheEmptyStatePointsToFullDiskAccessOnlyWithoutIt)
{
    makeDir(home("Empty"));
    DiskMapModel model;
    DiskMapView view(model);
    model.load(home("Empty"));
    model.waitForRunsForTesting();
    auto* empty = part<EmptyStatePane>(view, "emptyState");
    EXPECT_EQ(shownContent(view), empty);
    EXPECT_EQ(empty->title(), "Empty or unreadable folder");
    // Until the view is told Full Disk Access is lacking, the description stays empty.
    EXPECT_EQ(empty->description(), "");
    view.setFullDiskAccess(false);
    EXPECT_EQ(empty->description(), "Some folders require Full Disk Access.");
    // An empty folder still shows a total, formatted from zero bytes.
    EXPECT_EQ(part<ElidedLabel>(view, "totalLabel")->text(), formatBytes(0));
}

TEST_F(DiskMapViewTest, TheLegendShowsTheHoveredEntryAndOtherwiseTheHint)
{
    DiskMapModel model;
    DiskMapView view(model);
    // 121 files give 120 tiles of their own plus an others tile holding one file.
    showManyFiles(model, view, 121);
    DiskMapCanvas* canvas = canvasOf(view);
    ASSERT_EQ(canvas->tiles().size(), 121);
    auto* hint = part<ElidedLabel>(view, "legendHint");
    auto* hover = part<QWidget>(view, "legendHover");
    EXPECT_EQ(hint->text(), "Click or Return opens a folder · right-click or Shift+F10 for more");
    EXPECT_TRUE(hint->isVisibleTo(&view));

    sendMouse(canvas, QEvent::MouseMove, canvas->tiles()[0].rect.center());
    EXPECT_TRUE(hover->isVisibleTo(&view));
    EXPECT_FALSE(hint->isVisibleTo(&view));
    EXPECT_EQ(hover->findChild<ElidedLabel*>()->text(), "~/many/f000.bin");
    // The first QLabel child of the hover legend carries the size of the hovered entry.
    EXPECT_EQ(hover->findChild<QLabel*>()->text(), formatBytes(model.nodes()[0].size));

    // The others tile highlights nothing and brings the hint back.
    sendMouse(canvas, QEvent::MouseMove, canvas->tiles().last().rect.center());
    EXPECT_EQ(canvas->hovered(), std::nullopt);
    EXPECT_TRUE(hint->isVisibleTo(&view));

    // A hovered entry that a new folder no longer holds shows the hint too.
    sendMouse(canvas, QEvent::MouseMove, canvas->tiles()[0].rect.center());
    // Loading the home replaces the entries; f000.bin is not among them, so the legend falls back
    // to the hint.
    model.load(home.path());
    model.waitForRunsForTesting();
    EXPECT_TRUE(hint->isVisibleTo(&view));
}

// The model keeps only the entries drawn one by one; the others tile and the
// total still count every entry.
TEST_F(DiskMapViewTest, EntriesBeyondTheTilesShowAsTheOthersTileAndInTheTotal)
{
    DiskMapModel model;
    DiskMapView view(model);
    showManyFiles(model, view, 125);
    // Asking for the largest count of entries returns every one of them, unlike the model, which
    // keeps 120.
    const QList<DiskMapModel::Node> all = model.measureLargest(home("many"), std::numeric_limits<qsizetype>::max()).nodes;
    ASSERT_EQ(all.size(), 125);
    qint64 total = 0;
    qint64 others = 0;
    // Entries come largest first, so those from index 120 on are the ones in the others tile: f120
    // to f124, 4096 * (80 + 79 + 78 + 77 + 76) = 1597440 bytes.
    for (qsizetype i = 0; i < all.size(); ++i) {
        total += all[i].size;
        others += i >= 120 ? all[i].size : 0;
    }
    EXPECT_EQ(model.nodes().size(), 120);

    const DiskMapCanvas* canvas = canvasOf(view);
    ASSERT_EQ(canvas->tiles().size(), 121);
    // The last node the canvas keeps is f119.bin, the 120th largest.
    EXPECT_EQ(canvas->nodes().last().url, home("many/f119.bin"));
    EXPECT_EQ(canvas->tiles().last().name, "5 others");
    EXPECT_EQ(canvas->tiles().last().sizeText, formatBytes(others));
    EXPECT_EQ(part<ElidedLabel>(view, "totalLabel")->text(), formatBytes(total));
}

TEST_F(DiskMapViewTest, TileActionsOpenPreviewRevealAndCopy)
{
    DiskMapModel model;
    DiskMapView view(model);
    view.resize(900, 600);
    view.show();
    model.waitForRunsForTesting();
    DiskMapCanvas* canvas = canvasOf(view);
    // This lambda hides the member of the same name and binds it to this view.
    const auto tileOf = [&](const QString& path) { return this->tileOf(view, path); };

    // A file tile with no preview owner: nothing happens, the map stays.
    click(canvas, tileOf(home("notes.txt")).rect.center());
    // An unchanged generation shows the click on a file started no load.
    EXPECT_EQ(model.generation(), 1);
    QStringList previewed;
    // Once a receiver is connected, the same click hands the file's path to it.
    QObject::connect(&view, &DiskMapView::previewRequested, [&](const QString& path) { previewed << path; });
    click(canvas, tileOf(home("notes.txt")).rect.center());
    EXPECT_EQ(previewed, QStringList{home("notes.txt")});
    EXPECT_EQ(model.generation(), 1);

    // Copy path puts the path on the clipboard.
    QMenu* menu = canvas->menuFor(tileOf(home("Movies")).node);
    menu->actions().last()->trigger();
    delete menu;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), home("Movies"));

    // A folder tile opens the folder in the map.
    click(canvas, tileOf(home("Projects")).rect.center());
    EXPECT_EQ(model.current(), home("Projects"));
    // Waiting lets the load of Projects end before the test tears down.
    model.waitForRunsForTesting();
}

TEST_F(DiskMapViewTest, TheFolderDialogStartsAtTheFolderShownAndConfirmsWithShow)
{
    makeDir(home("Chosen"));
    DiskMapModel model;
    DiskMapView view(model);
    // The model is given the view's real folder dialog, so chooseFolder opens it modally.
    model.setFolderChooser(DiskMapView::folderDialog(&view));
    QString confirm;
    QString startedAt;
    bool accept = false;
    // The answer is queued with a zero timer before chooseFolder blocks, so it runs inside the
    // dialog's own event loop; it records the confirm button's label and the starting folder, then
    // accepts after pointing at Chosen or rejects.
    const auto answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        confirm = dialog->labelText(QFileDialog::Accept);
        startedAt = dialog->directory().absolutePath();
        if (accept) {
            dialog->setDirectory(home("Chosen"));
            // The dialog's accept slot is invoked by name through the meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
    };
    QTimer::singleShot(0, &view, answer);
    model.chooseFolder();
    EXPECT_EQ(confirm, "Show");
    // With nothing loaded yet, the dialog starts at the home folder.
    EXPECT_EQ(startedAt, home.path());
    EXPECT_EQ(model.generation(), 0); // cancelled: nothing changes

    accept = true;
    QTimer::singleShot(0, &view, answer);
    model.chooseFolder();
    // Accepting loads the chosen folder.
    EXPECT_EQ(model.current(), home("Chosen"));
    model.waitForRunsForTesting();
}

TEST_F(DiskMapViewTest, ShowInFinderWithoutAFileManagerOpensTheFolderThatHoldsTheEntry)
{
    // The session bus address points at a socket path that does not exist, so no file manager can
    // be reached and the view takes its fallback.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pulvo-test-bus");
    OpenedUrls opened;
    // URLs with the file scheme are routed to the recorder's open slot, so nothing is really
    // opened and each request is kept.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    DiskMapModel model;
    DiskMapView view(model);
    view.resize(900, 600);
    view.show();
    model.waitForRunsForTesting();
    QMenu* menu = canvasOf(view)->menuFor(tileOf(view, home("notes.txt")).node);
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger(); // a file: "Show in Finder" comes first
    delete menu;
    // The handler is removed before the asserts, so it is gone even if one of them ends the test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.urls.size(), 1);
    // The folder opened is the home itself, the one that holds notes.txt.
    EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(home.path()));
}

// By keyboard alone: Tab reaches the map, the legend describes the current
// tile, Return opens a folder and Backspace comes back to it.
TEST_F(DiskMapViewTest, TheKeyboardOpensAFolderAndComesBackToIt)
{
    DiskMapModel model;
    DiskMapView view(model);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    model.waitForRunsForTesting();
    DiskMapCanvas* canvas = canvasOf(view);
    auto* hover = part<QWidget>(view, "legendHover");
    // The choose-folder button is the last toolbar stop, so one Tab from it reaches the map.
    part<QPushButton>(view, "chooseFolderButton")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(canvas->hasFocus());
    ASSERT_EQ(canvas->current(), 0); // the largest: Projects
    EXPECT_TRUE(hover->isVisibleTo(&view));
    // The legend describes the current tile even though the pointer never moved.
    EXPECT_EQ(hover->findChild<ElidedLabel*>()->text(), "~/Projects");

    QTest::keyClick(canvas, Qt::Key_Return);
    model.waitForRunsForTesting();
    EXPECT_EQ(model.current(), home("Projects"));
    // After Return the map shows Projects, whose largest entry app becomes the current tile the
    // legend describes.
    EXPECT_EQ(hover->findChild<ElidedLabel*>()->text(), "~/Projects/app");
    QTest::keyClick(canvas, Qt::Key_Backspace);
    model.waitForRunsForTesting();
    EXPECT_EQ(model.current(), home.path());
    ASSERT_TRUE(canvas->current().has_value());
    // Coming back to the parent makes the folder just left the current tile, with the ring
    // showing.
    EXPECT_EQ(canvas->entryOf(*canvas->current())->url, home("Projects"));
    EXPECT_TRUE(canvas->showsFocusRing());
}

// The others tile is reached too: the legend says how many they are and their size.
TEST_F(DiskMapViewTest, TheLegendDescribesTheOthersTileReachedByTheKeyboard)
{
    DiskMapModel model;
    DiskMapView view(model);
    showManyFiles(model, view, 125);
    ASSERT_NO_FATAL_FAILURE(activate(view));
    DiskMapCanvas* canvas = canvasOf(view);
    // Focus is given with the Tab reason, as the keyboard would give it, before End moves to the
    // others tile at index 120.
    canvas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(canvas, Qt::Key_End);
    auto* hover = part<QWidget>(view, "legendHover");
    ASSERT_TRUE(hover->isVisibleTo(&view));
    EXPECT_EQ(hover->findChild<ElidedLabel*>()->text(), "5 others");
    EXPECT_EQ(hover->findChild<QLabel*>()->text(), formatBytes(canvas->tiles().last().size));
    // The pointer moving to another tile takes the legend back.
    sendMouse(canvas, QEvent::MouseMove, canvas->tiles()[0].rect.center());
    EXPECT_EQ(hover->findChild<ElidedLabel*>()->text(), "~/many/f000.bin");
}

// Assistive tools read the map as a list of its tiles, each with its name,
// size, path and place on the screen, the current one focused.
TEST_F(DiskMapViewTest, AssistiveToolsReadEachTileAsAnItemOfAList)
{
    DiskMapModel model;
    DiskMapView view(model);
    // 122 files give 120 tiles plus an others tile holding two files.
    showManyFiles(model, view, 122);
    DiskMapCanvas* canvas = canvasOf(view);
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->role(), QAccessible::List);
    EXPECT_EQ(map->text(QAccessible::Name), "Disk map");
    ASSERT_EQ(map->childCount(), 121);
    const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
    // The first tile, one in the middle and the others tile are checked.
    for (const int index : {0, 57, 120}) {
        QAccessibleInterface* tile = map->child(index);
        ASSERT_NE(tile, nullptr);
        const DiskMapCanvas::Tile& drawn = canvas->tiles()[index];
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        EXPECT_EQ(tile->parent(), map);
        EXPECT_EQ(map->indexOfChild(tile), index);
        // An item's rectangle is its drawn tile in global coordinates: the tile rectangle moved by
        // the canvas's origin on the screen.
        EXPECT_EQ(tile->rect(), drawn.rect.toAlignedRect().translated(origin));
        EXPECT_EQ(map->childAt(tile->rect().center().x(), tile->rect().center().y()), tile);
        // Index 57 gives the path ~/many/f057.bin and the name f057.bin; the others tile has no
        // path and is named "2 others".
        const QString path = index < 120 ? QStringLiteral("~/many/f%1.bin").arg(index, 3, 10, QChar('0')) : QString();
        const QString name = index < 120 ? path.section('/', -1) : QStringLiteral("2 others");
        EXPECT_EQ(tile->text(QAccessible::Name), name + ", " + formatBytes(drawn.size)) << index;
        EXPECT_EQ(tile->text(QAccessible::Description), path) << index;
    }
    // Before the canvas has focus, no item is reported focused.
    EXPECT_EQ(map->focusChild(), nullptr);
    ASSERT_NO_FATAL_FAILURE(activate(view));
    canvas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(canvas, Qt::Key_End);
    ASSERT_NE(map->focusChild(), nullptr);
    EXPECT_EQ(map->indexOfChild(map->focusChild()), 120);
    EXPECT_TRUE(map->focusChild()->state().focused);
}

}

