// The main window: which pane shows in each state, the shortcuts and the
// enabled states of its buttons, its sheets and alerts, and what it does when
// the application becomes active.
#include "MainWindowTestSupport.h"
#include "model/FormatBytes.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/EmptyStatePane.h"
#include "ui/kit/ProgressPane.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/main/FooterView.h"
#include "ui/main/HeaderView.h"
#include "ui/main/UpdateBanner.h"
#include "ui/main/WelcomeView.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/results/ResultsList.h"
#include "ui/sheets/Alerts.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using Pane = MainWindow::Pane;
using AppTest::item;
using AppTest::waitFor;

using AppTest::GB;

// paneFor is checked as a pure function of three inputs. A busy phase (scanning or deleting) picks
// the progress pane whatever the two flags say. When idle, the flags split three ways: no finished
// scan gives welcome, a scan that found nothing gives nothingToClean, and a scan with items gives
// results.
TEST(MainWindowPanes, FollowThePhaseAndTheFirstScan)
{
    // One row of the table: the three inputs to paneFor and the pane it must return.
    struct Case {
        AppModel::Phase phase;
        bool hasScanned;
        bool hasItems;
        Pane pane;
    };
    const QList<Case> cases{
        {AppModel::Phase::idle, false, false, Pane::welcome},
        {AppModel::Phase::idle, true, false, Pane::nothingToClean},
        {AppModel::Phase::idle, true, true, Pane::results},
        {AppModel::Phase::scanning, false, false, Pane::progress},
        {AppModel::Phase::scanning, true, true, Pane::progress},
        {AppModel::Phase::deleting, true, true, Pane::progress},
    };
    // Streaming the inputs after the check names the failing row; the phase is cast to int so that
    // it prints as a number.
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::paneFor(c.phase, c.hasScanned, c.hasItems), c.pane)
            << int(c.phase) << c.hasScanned << c.hasItems;
}

TEST_F(MainWindowTest, OpensTitledWithTheContentsMinimumSize)
{
    MainWindow& w = showWindow();
    EXPECT_EQ(w.windowTitle(), "Pulvo");
    // The test's screen, 800 x 800, has room for the content's 600 points of
    // height but not for its 860 of width: that minimum gives way to the
    // screen, never below what the controls need.
    const int menu = w.height() - w.centralWidget()->height();
    // The height taken by whatever sits outside the central widget, such as a menu bar, is
    // subtracted first, so the check compares the content's own minimum height with 600 exactly.
    EXPECT_EQ(w.minimumSize().height() - menu, 600);
    // The width is bounded on both sides: it is below the content's 860, yet not below the
    // window's minimumSizeHint, and the frame must still fit in the screen's available width.
    EXPECT_LT(w.minimumSize().width(), 860);
    EXPECT_GE(w.minimumSize().width(), w.minimumSizeHint().width());
    EXPECT_LE(w.frameGeometry().width(), w.screen()->availableGeometry().width());
}

// One window through a whole run: each state shows its pane, the footer only
// with the results, the disk map on its tab; the panes are made once.
TEST_F(MainWindowTest, ShowsOnePaneForEachState)
{
    makeModel();
    MainWindow& w = showWindow();
    auto* progress = part<ProgressPane>("progressPane");
    auto* welcome = part<WelcomeView>("welcomePane");
    auto* nothingToClean = part<EmptyStatePane>("nothingToCleanPane");
    QWidget* const results = part("resultsPane");
    auto* footer = part<FooterView>("footer");
    auto* diskMap = part<DiskMapView>("diskMapView");
    // Returns the first pane in this list that is visible within the window, or null if none is.
    // The footer is left out because it shows next to the results rather than in place of a pane.
    const auto shown = [&]() -> QWidget* {
        for (QWidget* pane : std::initializer_list<QWidget*>{progress, welcome, nothingToClean, results, diskMap})
            if (pane->isVisibleTo(&w))
                return pane;
        return nullptr;
    };
    // These pointers are kept until the end of the test and compared with fresh lookups, which
    // proves that changing state reuses the panes instead of building new ones.
    const QList<QWidget*> made{progress, welcome, nothingToClean, results, footer, diskMap};

    EXPECT_EQ(shown(), welcome);
    EXPECT_FALSE(w.showsFooter());

    // The held scan reports a fraction of 0.25. The progress pane shows that exact fraction as a
    // bar, and the spinner stays off because the amount of work is known.
    holdScan(0.25);
    EXPECT_EQ(w.pane(), Pane::progress);
    EXPECT_EQ(shown(), progress);
    EXPECT_EQ(progress->message(), "Measuring…");
    EXPECT_EQ(progress->fraction(), 0.25);
    EXPECT_FALSE(progress->showsSpinner());
    // The held scan finishes without items, so paneFor gets idle, scanned and no items, and the
    // window moves to the nothingToClean pane.
    finishHeldWork();

    EXPECT_EQ(shown(), nothingToClean);
    EXPECT_EQ(nothingToClean->title(), "Nothing to clean");
    EXPECT_EQ(nothingToClean->description(), "I found nothing that can be deleted.");
    EXPECT_FALSE(w.showsFooter());

    // Two items make the model idle, scanned and non-empty, so the results pane and, only now, the
    // footer appear.
    scanned({item("a", 2 * GB), item("b", GB)});
    EXPECT_EQ(shown(), results);
    EXPECT_TRUE(part<ResultsList>("resultsList")->isVisibleTo(&w));
    EXPECT_TRUE(w.showsFooter());
    EXPECT_TRUE(footer->isVisibleTo(&w));

    // A cleanup shows the spinner, whatever fraction the last scan left.
    holdScan(0.9);
    // The footer hides during a scan even though the last scan's items are still in the model.
    EXPECT_FALSE(w.showsFooter());
    finishHeldWork();
    // The fake scanner is swapped so that the next scan finds only "a". Selecting that item and
    // holding the cleanup keeps the model in the deleting phase long enough to be inspected.
    fakes.scan = [](const ScanOptions&, const Scanner::Report&) { return ScanResult{{item("a", 2 * GB)}, {}, false}; };
    model->startScan();
    AppTest::waitIdle(*model);
    model->setSelected(model->items().first(), true);
    holdCleanup();
    EXPECT_EQ(shown(), progress);
    // The progress message names the item being deleted.
    EXPECT_EQ(progress->message(), "Deleting a…");
    EXPECT_TRUE(progress->showsSpinner());
    EXPECT_FALSE(w.showsFooter());
    finishHeldWork();
    // Deleting the only item leaves the model idle with no items, so the nothingToClean pane
    // returns.
    EXPECT_EQ(shown(), nothingToClean);

    scanned({item("a", 2 * GB)});
    // On the map tab the disk map takes the place of the results pane and the footer hides, but
    // the header stays visible.
    model->setTab(AppModel::Tab::map);
    EXPECT_TRUE(w.showsDiskMap());
    EXPECT_EQ(shown(), diskMap);
    EXPECT_FALSE(w.showsFooter());
    EXPECT_FALSE(footer->isVisibleTo(&w));
    EXPECT_TRUE(part<HeaderView>("header")->isVisibleTo(&w));
    model->setTab(AppModel::Tab::clean);
    EXPECT_EQ(shown(), results);
    EXPECT_TRUE(w.showsFooter());

    const QList<QWidget*> after{part<ProgressPane>("progressPane"), part<WelcomeView>("welcomePane"),
                                part<EmptyStatePane>("nothingToCleanPane"), part("resultsPane"),
                                part<FooterView>("footer"), part<DiskMapView>("diskMapView")};
    // Equal lists mean that each pane and the footer is the same widget that existed before the
    // run started.
    EXPECT_EQ(after, made);
    // Lets the disk map's pending runs finish before the test ends. Each test here that visits the
    // map tab ends with this call.
    model->diskMap().waitForRunsForTesting();
}

TEST_F(MainWindowTest, TheBannerAndItsDividerStayAboveBothTabs)
{
    makeModel();
    MainWindow& w = showWindow();
    EXPECT_FALSE(part<UpdateBanner>("updateBanner")->isVisibleTo(&w));
    // A release that carries only a version string is enough to show the banner.
    model->setAvailableUpdate(Release{QStringLiteral("9.0"), {}, {}, {}});
    EXPECT_TRUE(part<UpdateBanner>("updateBanner")->isVisibleTo(&w));
    model->setTab(AppModel::Tab::map);
    EXPECT_TRUE(part<UpdateBanner>("updateBanner")->isVisibleTo(&w));
    // The banner's bottom edge lies above the header's top edge, so on the map tab the banner sits
    // above the header, not over it.
    EXPECT_LT(part<UpdateBanner>("updateBanner")->geometry().bottom(), part<HeaderView>("header")->geometry().top());
    // Dismissing hides the banner again; this is checked while the map tab is still shown.
    model->dismissUpdate();
    EXPECT_FALSE(part<UpdateBanner>("updateBanner")->isVisibleTo(&w));
    model->diskMap().waitForRunsForTesting();
}

TEST_F(MainWindowTest, ScanShortcutStartsAScanOnlyWhenIdleOnTheCleanupTab)
{
    makeModel();
    MainWindow& w = showWindow();
    QPushButton* scan = part<QPushButton>("scanButton");
    EXPECT_EQ(scan->text(), "Scan");
    EXPECT_EQ(scan->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // On the map tab the scan button is hidden, and its shortcut must not fire either: no scan is
    // counted and the phase stays idle.
    model->setTab(AppModel::Tab::map);
    EXPECT_FALSE(scan->isVisibleTo(&w));
    pressSequence(HeaderView::scanShortcut());
    EXPECT_EQ(fakes.scans, 0);
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);

    model->setTab(AppModel::Tab::clean);
    // While a scan is held, the button is disabled. Pressing the shortcut again leaves the count
    // at 1, the held scan itself, so no second scan starts.
    holdScan();
    EXPECT_FALSE(scan->isEnabled());
    pressSequence(HeaderView::scanShortcut());
    EXPECT_EQ(fakes.scans, 1);
    finishHeldWork();

    EXPECT_TRUE(scan->isEnabled());
    // Once a scan has finished, the button's label changes to "Scan again".
    EXPECT_EQ(scan->text(), "Scan again");
    pressSequence(HeaderView::scanShortcut());
    // The new scan is waited for rather than checked at once, and the model is brought back to
    // idle before the map's runs are drained.
    EXPECT_TRUE(waitFor([this] { return fakes.scans == 2; }));
    AppTest::waitIdle(*model);
    model->diskMap().waitForRunsForTesting();
}

TEST_F(MainWindowTest, SettingsShortcutOpensTheSheetOnlyWhenIdle)
{
    makeModel();
    MainWindow& w = showWindow();
    EXPECT_EQ(part<QPushButton>("settingsButton")->shortcut(), HeaderView::settingsShortcut());
    // A non-empty shortcut is required; pressing an empty sequence would do nothing, and the
    // "stays closed while scanning" check below would then pass for the wrong reason.
    EXPECT_FALSE(HeaderView::settingsShortcut().isEmpty());

    holdScan();
    EXPECT_FALSE(part<QPushButton>("settingsButton")->isEnabled());
    pressSequence(HeaderView::settingsShortcut());
    // While busy, pressing the shortcut neither sets the flag nor builds a sheet.
    EXPECT_FALSE(w.showSettings());
    EXPECT_EQ(w.settingsSheet(), nullptr);
    finishHeldWork();

    pressSequence(HeaderView::settingsShortcut());
    EXPECT_TRUE(w.showSettings());
    // The sheet is built once the flag is set and is polled for until it is visible.
    ASSERT_TRUE(waitFor([&w] { return w.settingsSheet() && w.settingsSheet()->isVisible(); }));
    EXPECT_EQ(w.settingsSheet()->windowModality(), Qt::WindowModal);
    // Rejecting the sheet clears the window's flag at once; the sheet itself is destroyed later,
    // so its pointer is polled until it becomes null.
    w.settingsSheet()->reject();
    EXPECT_FALSE(w.showSettings());
    EXPECT_TRUE(waitFor([&w] { return w.settingsSheet() == nullptr; }));
}

TEST_F(MainWindowTest, TheTabSwitchWorksOnlyWhenIdle)
{
    makeModel();
    MainWindow& w = showWindow();
    SegmentedControl* tabs = part<SegmentedControl>("tabSwitch");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->segment(0)->text(), "Cleanup");
    EXPECT_EQ(tabs->segment(1)->text(), "Disk map");
    EXPECT_EQ(tabs->current(), 0);

    holdScan();
    // The whole control is disabled during a scan, so clicking the second segment leaves the model
    // on the cleanup tab.
    EXPECT_FALSE(tabs->isEnabled());
    QTest::mouseClick(tabs->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->tab(), AppModel::Tab::clean);
    finishHeldWork();

    EXPECT_TRUE(tabs->isEnabled());
    QTest::mouseClick(tabs->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->tab(), AppModel::Tab::map);
    EXPECT_TRUE(w.showsDiskMap());
    // The binding also runs from the model to the control: setting the tab in the model moves the
    // control's current segment back to 0.
    model->setTab(AppModel::Tab::clean);
    EXPECT_EQ(tabs->current(), 0);

    // The arrow keys move along the segments and choose.
    tabs->segment(0)->setFocus();
    // A single Right arrow both chooses the next tab in the model and moves the keyboard focus to
    // that segment.
    QTest::keyClick(tabs->segment(0), Qt::Key_Right);
    EXPECT_EQ(model->tab(), AppModel::Tab::map);
    EXPECT_TRUE(tabs->segment(1)->hasFocus());
    model->diskMap().waitForRunsForTesting();
}

TEST_F(MainWindowTest, HistoryButtonStaysUsableWhileScanningAndItsSheetClearsTheFlag)
{
    makeModel();
    MainWindow& w = showWindow();
    holdScan();
    QPushButton* history = part<QPushButton>("historyButton");
    // Unlike the settings button and the tab switch, the history button stays enabled while a scan
    // is held.
    EXPECT_TRUE(history->isEnabled());
    // The tooltip reports the bytes freed so far, which is zero because nothing has been deleted.
    // The accessible name repeats the tooltip so that assistive tools read the same text.
    EXPECT_EQ(history->toolTip(), "History: " + formatBytes(0) + " freed so far");
    EXPECT_EQ(history->accessibleName(), history->toolTip());
    QTest::mouseClick(history, Qt::LeftButton);
    EXPECT_TRUE(model->showHistory());
    ASSERT_TRUE(waitFor([&w] { return w.historySheet() && w.historySheet()->isVisible(); }));
    EXPECT_EQ(w.historySheet()->windowModality(), Qt::WindowModal);
    // Escape closes the sheet and clears the model's flag while the scan is still held.
    QTest::keyClick(w.historySheet(), Qt::Key_Escape);
    EXPECT_FALSE(model->showHistory());
    finishHeldWork();
}

TEST_F(MainWindowTest, FooterButtonsAndDeleteShortcutNeedASelection)
{
    makeModel();
    MainWindow& w = showWindow();
    // Item "b" is in downloads and marked for review, while "a" keeps the item helper's defaults.
    // This difference is what the select-regenerable button acts on below.
    scanned({item("a", 2 * GB), item("b", GB, Category::downloads, Safety::review)});
    EXPECT_FALSE(part<QPushButton>("deselectButton")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("deleteButton")->isEnabled());
    // Select-regenerable stays usable with nothing selected, because choosing items is its job;
    // deselect and delete need a selection.
    EXPECT_TRUE(part<QPushButton>("selectRegenerableButton")->isEnabled());
    EXPECT_EQ(part<QLabel>("selectionLine")->text(), "Nothing selected");
    // The findings line adds up every item found: 2 GB plus 1 GB is 3 GB, in 2 items.
    EXPECT_EQ(part<QLabel>("findingsLine")->text(), "Found " + formatBytes(3 * GB) + " in 2 items");
    EXPECT_EQ(part<QPushButton>("deleteButton")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // With an empty selection, the delete shortcut does not ask for confirmation.
    pressSequence(FooterView::deleteShortcut());
    EXPECT_FALSE(model->showDeleteConfirmation());

    // Only "a" gets selected; "b", marked for review, stays unselected.
    QTest::mouseClick(part<QPushButton>("selectRegenerableButton"), Qt::LeftButton);
    EXPECT_EQ(AppTest::sorted(model->selection()), QStringList{"a"});
    EXPECT_TRUE(part<QPushButton>("deselectButton")->isEnabled());
    EXPECT_TRUE(part<QPushButton>("deleteButton")->isEnabled());
    EXPECT_EQ(part<QLabel>("selectionLine")->text(), "1 selected · " + formatBytes(2 * GB));

    // The checkbox and the model are bound both ways: clicking sets the model, and setting the
    // model unticks the box.
    part<QCheckBox>("moveToTrashBox")->click();
    EXPECT_TRUE(model->moveToTrash());
    model->setMoveToTrash(false);
    EXPECT_FALSE(part<QCheckBox>("moveToTrashBox")->isChecked());

    // With something selected, the same shortcut now sets the confirmation flag, and the window
    // opens the alert.
    pressSequence(FooterView::deleteShortcut());
    EXPECT_TRUE(model->showDeleteConfirmation());
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() != nullptr; }));
    w.deleteConfirmation()->reject();

    QTest::mouseClick(part<QPushButton>("deselectButton"), Qt::LeftButton);
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_FALSE(part<QPushButton>("deleteButton")->isEnabled());
}

TEST_F(MainWindowTest, ConfirmationCancelsByDefaultAndKeepsTheSelection)
{
    makeModel();
    MainWindow& w = showWindow();
    const QList<CleanItem> items{item("a", 2 * GB), item("b", GB)};
    scanned(items);
    // Both items are selected, so the alert must describe 2 items totalling 3 GB, and with
    // move-to-trash left off the disposal is permanent.
    model->setItemsSelected(model->items(), true);
    QTest::mouseClick(part<QPushButton>("deleteButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
    QMessageBox* box = w.deleteConfirmation();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), Alerts::deleteConfirmationTitle(2, Disposal::permanently));
    EXPECT_EQ(box->informativeText(), Alerts::deleteConfirmationMessage(model->selectedItems(), 3 * GB, Disposal::permanently));

    auto* confirm = box->findChild<QPushButton*>("confirmDeleteButton");
    auto* cancel = box->findChild<QPushButton*>("cancelDeleteButton");
    ASSERT_TRUE(confirm && cancel);
    EXPECT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(confirm->text(), "Delete");
    EXPECT_EQ(cancel->text(), "Cancel");
    // Only the Delete button has the destructive role. Cancel is both the default button and the
    // escape button, so Return and Escape both back out.
    EXPECT_EQ(box->buttonRole(confirm), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->defaultButton(), cancel);
    EXPECT_EQ(box->escapeButton(), cancel);
    // Confirm is neither default nor auto-default, so giving it focus cannot turn it into the
    // button that Return presses.
    EXPECT_FALSE(confirm->isDefault());
    EXPECT_FALSE(confirm->autoDefault());

    // Return answers Cancel, even with the focus on the destructive button.
    confirm->setFocus();
    // Return is sent while confirm has the focus, and the alert still closes as a cancel.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&w] { return w.deleteConfirmation() == nullptr; }));
    EXPECT_FALSE(model->showDeleteConfirmation());
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);
    // Cancelling deletes nothing: the model returns to idle, and both selected items stay
    // selected.
    EXPECT_EQ(model->selection().size(), 2);

    // The model can reopen the alert by itself, without the button being clicked.
    model->requestDelete();
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
    QTest::keyClick(w.deleteConfirmation(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&w] { return w.deleteConfirmation() == nullptr; }));
    EXPECT_FALSE(model->showDeleteConfirmation());
    // Escape cancels the same way, and both items stay in the list.
    EXPECT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->selection().size(), 2);
}

// Cancel, the default button, wears the outline styles draw round the focus:
// where Tab puts the focus, on Cancel or on the destructive button, must show.
TEST_F(MainWindowTest, TheKeyboardFocusInTheConfirmationCanBeSeen)
{
    makeModel();
    MainWindow& w = showWindow();
    scanned({item("a", 2 * GB)});
    model->setItemsSelected(model->items(), true);
    model->requestDelete();
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
    QMessageBox* box = w.deleteConfirmation();
    auto* confirm = box->findChild<QPushButton*>("confirmDeleteButton");
    auto* cancel = box->findChild<QPushButton*>("cancelDeleteButton");
    ASSERT_TRUE(confirm && cancel);
    // Making the alert the active window and setting WA_KeyboardFocusChange marks the focus as
    // coming from the keyboard, which is when styles draw a focus ring.
    QApplication::setActiveWindow(box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    box->setAttribute(Qt::WA_KeyboardFocusChange);
    confirm->setFocus(Qt::TabFocusReason);
    // Cancel is captured while the focus is on confirm, so this image shows Cancel with only its
    // default-button look.
    const QImage cancelUnfocused = cancel->grab().toImage();
    cancel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(cancel->hasFocus());
    // Moving the focus to Cancel must change how it is drawn, so the keyboard focus can be told
    // apart from the default outline.
    EXPECT_NE(cancel->grab().toImage(), cancelUnfocused);
    EXPECT_EQ(box->defaultButton(), cancel);
}

TEST_F(MainWindowTest, ConfirmingDeletesAndTheSummaryIsClearedWhenDismissed)
{
    makeModel();
    MainWindow& w = showWindow();
    scanned({item("a", 2 * GB), item("b", GB)});
    // With move-to-trash on, the alert's title and the confirm button both name the Trash instead
    // of deleting.
    model->setMoveToTrash(true);
    model->setSelected(model->items().first(), true);
    model->requestDelete();
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
    EXPECT_EQ(w.deleteConfirmation()->text(), "Move 1 item to the Trash?");
    auto* confirm = w.deleteConfirmation()->findChild<QPushButton*>("confirmDeleteButton");
    EXPECT_EQ(confirm->text(), "Move to Trash");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Clicking confirm clears the model's flag at once, before any summary appears.
    EXPECT_FALSE(model->showDeleteConfirmation());

    ASSERT_TRUE(waitFor([&w] { return w.summaryAlert() && w.summaryAlert()->isVisible(); }));
    // Only "a" was selected, so after the deletion "b" is the only item left.
    EXPECT_EQ(AppTest::ids(model->items()), QStringList{"b"});
    QMessageBox* summary = w.summaryAlert();
    EXPECT_EQ(summary->text(), "Moved to the Trash: " + formatBytes(2 * GB));
    // The summary's details are built from the model's summary and the disk's free space after the
    // deletion.
    EXPECT_EQ(summary->informativeText(), Alerts::summaryMessage(model->summary(), model->disk().available));
    ASSERT_EQ(summary->buttons().size(), 1);
    EXPECT_EQ(summary->buttons().first()->text(), "OK");
    // The single OK button dismisses the summary, which clears it from the model.
    QTest::mouseClick(static_cast<QPushButton*>(summary->buttons().first()), Qt::LeftButton);
    EXPECT_FALSE(model->summary().has_value());
    EXPECT_TRUE(waitFor([&w] { return w.summaryAlert() == nullptr; }));

    // Any other way out clears it too.
    model->setSummary(DeleteSummary(0, 0, Disposal::permanently, {"x: y"}, 0, false));
    ASSERT_TRUE(waitFor([&w] { return w.summaryAlert() && w.summaryAlert()->isVisible(); }));
    EXPECT_EQ(w.summaryAlert()->text(), "Nothing could be deleted");
    w.summaryAlert()->close();
    EXPECT_TRUE(waitFor([this] { return !model->summary().has_value(); }));
}

TEST_F(MainWindowTest, AlertTextsAreNeverReadAsMarkup)
{
    makeModel();
    MainWindow& w = showWindow();
    // The item's name holds HTML tags and a link, so any label that parsed rich text would render
    // them instead of showing them as typed.
    scanned({item("<b>bold</b> <a href='file:///'>link</a>", GB)});
    model->setItemsSelected(model->items(), true);
    model->requestDelete();
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
    // Each label that contains the name must be plain text, which keeps the tags visible as typed
    // and the link inert.
    for (QLabel* label : w.deleteConfirmation()->findChildren<QLabel*>()) {
        if (label->text().contains("bold")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    w.deleteConfirmation()->reject();
}

TEST_F(MainWindowTest, SheetsOpenWhenTheModelAsksAndClearItsFlagsWhenClosed)
{
    // Without full disk access the model wants onboarding from the start, before the window
    // exists; showing the window opens the sheet.
    fakes.fullDiskAccess = false;
    makeModel();
    ASSERT_TRUE(model->showOnboarding());
    MainWindow& w = showWindow();
    ASSERT_TRUE(waitFor([&w] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }));
    EXPECT_EQ(w.onboardingSheet()->windowModality(), Qt::WindowModal);
    // The sheet is window-modal and parented to the main window, so it opens as a sheet of that
    // window.
    EXPECT_EQ(w.onboardingSheet()->parentWidget(), &w);
    w.onboardingSheet()->reject();
    EXPECT_FALSE(model->showOnboarding());
    EXPECT_TRUE(waitFor([&w] { return w.onboardingSheet() == nullptr; }));

    // The welcome pane's link asks again; completing the onboarding closes it.
    ASSERT_TRUE(part<QToolButton>("fullDiskAccessLink")->isVisibleTo(&w));
    part<QToolButton>("fullDiskAccessLink")->click();
    ASSERT_TRUE(waitFor([&w] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }));
    // Completing the onboarding from the model side closes the sheet without any button press.
    model->completeOnboarding();
    EXPECT_TRUE(waitFor([&w] { return w.onboardingSheet() == nullptr; }));

    // The welcome pane's Change link opens the settings.
    part<QToolButton>("changeProjectsLink")->click();
    EXPECT_TRUE(w.showSettings());
    ASSERT_TRUE(waitFor([&w] { return w.settingsSheet() && w.settingsSheet()->isVisible(); }));
    // Accepting the settings sheet also clears the flag, just as rejecting it does.
    w.settingsSheet()->accept();
    EXPECT_FALSE(w.showSettings());
}

TEST_F(MainWindowTest, TheRowsAndTheMapShowTheirFilesInTheWindowsPreview)
{
    makeModel();
    MainWindow& w = showWindow();
    const QString notes = home("notes.txt");
    const QString todo = home("todo.txt");
    TestSupport::writeText(notes, "notes\n");
    TestSupport::writeText(todo, "todo\n");
    // The main window owns a single preview window. Both the results list and the disk map send
    // their preview requests to it, and the latest request replaces the file shown.
    auto* preview = namedChild<PreviewWindow>(w, QStringLiteral("previewWindow"));
    EXPECT_EQ(preview->file(), std::nullopt);

    emit namedChild<ResultsList>(w, QStringLiteral("resultsList"))->previewRequested(notes);
    EXPECT_EQ(preview->file(), notes);
    emit namedChild<DiskMapView>(w, QStringLiteral("diskMapView"))->previewRequested(todo);
    EXPECT_EQ(preview->file(), todo);
    // Waits for the preview to finish reading before the test's files go away.
    preview->waitForReadingForTesting();
}

TEST_F(MainWindowTest, TheSheetsAskForHelpAndARelaunchThroughTheWindow)
{
    fakes.fullDiskAccess = false;
    makeModel();
    MainWindow& w = showWindow();
    // Both signals are sent by the main window itself, so the buttons inside the sheets have to
    // forward through it.
    QSignalSpy relaunches(&w, &MainWindow::relaunchRequested);
    QSignalSpy helps(&w, &MainWindow::helpRequested);
    ASSERT_TRUE(waitFor([&w] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }));
    QTest::mouseClick(buttonWithText(*w.onboardingSheet(), "Relaunch Pulvo"), Qt::LeftButton);
    EXPECT_EQ(relaunches.size(), 1);
    w.onboardingSheet()->reject();

    w.setShowSettings(true);
    ASSERT_TRUE(waitFor([&w] { return w.settingsSheet() && w.settingsSheet()->isVisible(); }));
    QTest::mouseClick(buttonWithText(*w.settingsSheet(), "Pulvo Help"), Qt::LeftButton);
    EXPECT_EQ(helps.size(), 1);
    // The relaunch count stays at 1, so pressing Help does not also trigger a relaunch.
    EXPECT_EQ(relaunches.size(), 1);
    w.settingsSheet()->accept();
}

TEST_F(MainWindowTest, BecomingActiveReprobesAccessAndChecksFreeSpace)
{
    fakes.fullDiskAccess = false;
    makeModel();
    // Completing the onboarding first keeps its sheet out of the way. Access stays false in the
    // model until the next probe.
    model->completeOnboarding();
    showWindow();
    scanned({item("a", GB)});
    ASSERT_EQ(fakes.scans, 1);
    model->setLowSpaceAlert(true);
    // The fakes change behind the model's back: less free space, and access now granted. The model
    // sees neither until the application becomes active.
    fakes.available = 1'000'000;
    fakes.fullDiskAccess = true;

    // Becoming inactive triggers no probe, so the model still reports no access.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(model->fullDiskAccess());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model->fullDiskAccess());
    // Access granted after a scan starts a new one; low space waits for it.
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    AppTest::waitIdle(*model);
    EXPECT_EQ(fakes.scans, 2);
    // A second activation, now that the scan has finished, checks free space: exactly one
    // notification is posted, and the model's free space reads the fake's new value.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(fakes.notifier->posted.size(), 1);
    EXPECT_EQ(model->disk().available, 1'000'000);
}

TEST_F(MainWindowTest, TabMovesFromTheHeaderThroughTheResultsToTheFooter)
{
    makeModel();
    MainWindow& w = showWindow();
    scanned({item("a", GB)});
    QList<QWidget*> chain;
    // Collects the window's whole focus chain, starting after the window and ending when the walk
    // comes back round to it.
    for (QWidget* next = w.nextInFocusChain(); next != &w; next = next->nextInFocusChain())
        chain << next;
    const QList<QWidget*> order{part<SegmentedControl>("tabSwitch")->segment(0), part("scanButton"),
                                part("settingsButton"), part("filterBar"), part("resultsList"),
                                part("selectRegenerableButton"), part("deleteButton")};
    // Only the relative order of consecutive pairs is checked, so other widgets may sit between
    // them in the chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_LT(chain.indexOf(order[i - 1]), chain.indexOf(order[i])) << order[i]->objectName().toStdString();
}

// The first Tab into the list after a scan puts the keyboard on its first
// row, so that its ring shows where the keyboard is: after a scan started
// from the keyboard, and after a later scan that no longer found the item
// the keyboard was on.
TEST_F(MainWindowTest, TheFirstTabIntoTheResultsAfterAScanMakesTheFirstRowCurrent)
{
    makeModel();
    MainWindow& w = showWindow();
    auto* view = namedChild<QListView>(w, QStringLiteral("resultsView"));
    // Presses Tab from whatever holds the focus, at most 20 times, until the list view has the
    // focus, and reports whether it got there.
    const auto tabIntoTheList = [&] {
        for (int i = 0; i < 20 && !view->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return view->hasFocus();
    };
    fakes.scan = [](const ScanOptions&, const Scanner::Report&) {
        return ScanResult{{item(QStringLiteral("a"), GB), item(QStringLiteral("b"), GB)}, {}, false};
    };
    QWidget* scan = part("welcomeScanButton");
    // Focusing with TabFocusReason and pressing Space starts the first scan from the keyboard, not
    // with the mouse.
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(AppTest::waitFor([&] { return w.pane() == MainWindow::Pane::results; }));
    ASSERT_TRUE(tabIntoTheList());
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Scan again from the list, with the keyboard on an item that the next
    // scan no longer finds.
    QTest::keyClick(view, Qt::Key_Down);
    // Down moves the current row to "b", the item the next scan will no longer find.
    ASSERT_EQ(view->currentIndex().row(), 1);
    // The next scan finds "c" and "d", so neither item from the first scan survives.
    fakes.scan = [](const ScanOptions&, const Scanner::Report&) {
        return ScanResult{{item(QStringLiteral("c"), GB), item(QStringLiteral("d"), GB)}, {}, false};
    };
    pressSequence(HeaderView::scanShortcut());
    ASSERT_TRUE(AppTest::waitIdle(*model));
    ASSERT_TRUE(tabIntoTheList());
    // The current row was "b", which is gone, so the first Tab into the list makes row 0 current
    // again.
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST_F(MainWindowTest, ChecksForUpdatesOnceWhenFirstShown)
{
    makeModel();
    // Constructing the window without showing it does not start the update check.
    MainWindow w(*model);
    EXPECT_FALSE(model->didAutoCheckUpdate());
    w.show();
    EXPECT_TRUE(model->didAutoCheckUpdate());
    // The flag alone cannot tell a second check from none, so this step shows only that hiding and
    // showing again does not reset it.
    w.hide();
    w.show();
    EXPECT_TRUE(model->didAutoCheckUpdate());
}

TEST_F(MainWindowTest, ShowsTheUpdateCheckAnswerWithOneButton)
{
    makeModel();
    MainWindow& w = showWindow();
    // Emitting the model's updateAlert signal directly makes the window open a message box named
    // "updateAlert" with the given title and message.
    emit model->updateAlert("Pulvo is up to date", "You already have the latest version (1.0).");
    QMessageBox* box = w.findChild<QMessageBox*>("updateAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Pulvo is up to date");
    EXPECT_EQ(box->informativeText(), "You already have the latest version (1.0).");
    EXPECT_EQ(box->buttons().size(), 1);
    // Clicking the only button closes the box, and the window destroys it, so polling for it by
    // name ends with null.
    box->buttons().first()->click();
    EXPECT_TRUE(waitFor([&w] { return w.findChild<QMessageBox*>("updateAlert") == nullptr; }));
}

}
