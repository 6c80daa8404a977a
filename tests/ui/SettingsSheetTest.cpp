// The settings sheet writes the model only when the user acts, and shows the
// model's values without changing them.
#include "SheetTestSupport.h"
#include "app/Vendor.h"
#include "model/FS.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/sheets/SettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QListView>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using AppTest::waitFor;

// Fixture for the sheet tests: each test builds its own model and opens the sheet on it, so
// settings stored before that call are what the sheet starts from.
class SettingsSheetTest : public SheetTest {
protected:
    // The sheet has no parent and is shown at once; the caller owns it, so where the model is a
    // local, declaring the sheet after it makes the sheet go first at the end of the test.
    std::unique_ptr<SettingsSheet> openSheet(AppModel& model)
    {
        auto sheet = std::make_unique<SettingsSheet>(model, nullptr);
        sheet->show();
        return sheet;
    }

    // The sheet's first QScrollArea, which is the form the tests scroll and measure.
    static QScrollArea* form(const SettingsSheet& sheet) { return sheet.findChild<QScrollArea*>(); }

    // One notch of the mouse wheel over the middle of the widget (up when
    // positive), delivered as Qt delivers the mouse's: to the widget, then up
    // its parents while it is ignored. The walk is done here, as Qt does not
    // pass on an event that a program sends itself.
    static void wheel(QWidget* widget, int delta)
    {
        // Global coordinates of the widget's centre, so each receiver on the walk can be given the
        // same spot in its own coordinates.
        const QPointF spot = widget->mapToGlobal(QRectF(widget->rect()).center());
        // Stops at the window: isWindow() sets the next target to null, so the walk never leaves
        // the sheet.
        for (QWidget* target = widget; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
            // A fresh event for each target, with the spot mapped into that target, so one
            // receiver's ignore does not carry over to the next.
            QWheelEvent event(target->mapFromGlobal(spot), spot, QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
            // A wheel event starts out accepted and a widget that does not use it ignores it, so
            // this is where the walk ends.
            if (event.isAccepted())
                return;
        }
    }

    // The characters a tooltip shows: Qt reads it as rich text whenever it looks like markup.
    static QString shownToolTip(const QWidget* widget)
    {
        QTextDocument document;
        // Decided on the tooltip itself: text with tags such as "<b>" is read as HTML, and its
        // tags vanish from what is shown.
        if (Qt::mightBeRichText(widget->toolTip()))
            document.setHtml(widget->toolTip());
        else
            document.setPlainText(widget->toolTip());
        // The characters the user would see; markup in a name only survives here if the sheet
        // escaped it.
        return document.toPlainText();
    }
};

TEST_F(SettingsSheetTest, AStoredValueNoMenuOffersIsShownWithoutAChoiceAndKeptUntilTheUserPicks)
{
    // Values that none of the three menus lists, so none of them can show a matching entry.
    stored()->setValue(QStringLiteral("largeThresholdMB"), 750);
    stored()->setValue(QStringLiteral("lowSpaceGB"), 15);
    stored()->setValue(QStringLiteral("language"), QStringLiteral("fr"));
    auto model = makeModel();
    auto sheet = openSheet(*model);

    // Index -1 means no entry is chosen; picking the nearest entry would show a value that is not
    // stored.
    for (const char* name : {"largeThreshold", "lowSpaceGB", "language"})
        EXPECT_EQ(child<QComboBox>(*sheet, name)->currentIndex(), -1) << name;
    // Another setting changes and the sheet refreshes: the odd values stay.
    QTest::mouseClick(child<QCheckBox>(*sheet, "lowSpaceAlert"), Qt::LeftButton);
    // The click rebuilds the sheet from the model; the checks below show that the rebuild writes
    // none of the three unlisted values back.
    EXPECT_TRUE(model->lowSpaceAlert());
    EXPECT_EQ(model->largeThresholdMB(), 750);
    EXPECT_EQ(stored()->value(QStringLiteral("largeThresholdMB")).toLongLong(), 750);
    EXPECT_EQ(stored()->value(QStringLiteral("lowSpaceGB")).toLongLong(), 15);
    EXPECT_EQ(stored()->value(QStringLiteral("language")).toString(), "fr");

    // The user picks a choice from the keyboard: only now the value changes.
    auto* large = child<QComboBox>(*sheet, "largeThreshold");
    large->setFocus();
    // Down from no choice moves to an entry, and the expectations below show it is the 250 MB one;
    // a user's step is the only thing that may replace 750.
    QTest::keyClick(large, Qt::Key_Down);
    EXPECT_EQ(model->largeThresholdMB(), 250);
    EXPECT_EQ(stored()->value(QStringLiteral("largeThresholdMB")).toLongLong(), 250);
    EXPECT_EQ(large->currentText(), "250 MB");
}

TEST_F(SettingsSheetTest, OpeningAndFollowingTheModelWritesNothing)
{
    auto model = makeModel();
    // Keys already stored once the model is built, before the sheet exists.
    const QStringList before = storedKeys();
    auto sheet = openSheet(*model);
    // Changes made elsewhere reach the sheet; the sheet must not answer with writes.
    fakes.fullDiskAccess = false;
    // Changes made through the model, not the sheet; the sheet must only redraw for them.
    model->refreshFullDiskAccess();
    model->setLowSpaceAlert(true);
    model->setIgnored({QStringLiteral("b")});
    QApplication::processEvents();

    // Only the two model setters add keys; refreshFullDiskAccess stores nothing, and any further
    // key would be a write by the sheet.
    QStringList expected = before;
    expected << "ignored" << "lowSpaceAlert";
    // Sorted before comparing, because the list equality depends on order.
    expected.sort();
    EXPECT_EQ(storedKeys(), expected);
    EXPECT_TRUE(child<QCheckBox>(*sheet, "lowSpaceAlert")->isChecked());
    EXPECT_TRUE(child<QComboBox>(*sheet, "lowSpaceGB")->isEnabled());
}

TEST_F(SettingsSheetTest, TheThresholdMenuIsDisabledWhileTheAlertIsOffAndKeepsItsValue)
{
    auto model = makeModel();
    model->setLowSpaceGB(50);
    auto sheet = openSheet(*model);
    auto* threshold = child<QComboBox>(*sheet, "lowSpaceGB");
    // The fresh model has the alert off, so the menu starts disabled but still shows 50 GB.
    EXPECT_FALSE(threshold->isEnabled());
    EXPECT_EQ(threshold->currentText(), "50 GB");

    auto* alert = child<QCheckBox>(*sheet, "lowSpaceAlert");
    QTest::mouseClick(alert, Qt::LeftButton);
    EXPECT_TRUE(threshold->isEnabled());
    QTest::mouseClick(alert, Qt::LeftButton);
    EXPECT_FALSE(model->lowSpaceAlert());
    EXPECT_FALSE(threshold->isEnabled());
    // Switching the alert off again keeps the threshold, so turning it back on restores 50 GB.
    EXPECT_EQ(model->lowSpaceGB(), 50);
}

TEST_F(SettingsSheetTest, GrantClosesTheSheetBeforeAskingForTheOnboarding)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    model->setShowOnboarding(false);
    auto sheet = openSheet(*model);
    EXPECT_EQ(child<QLabel>(*sheet, "fullDiskAccess")->text(), "Not granted");
    auto* grant = child<QPushButton>(*sheet, "grant");
    ASSERT_TRUE(grant->isVisible());

    // Starts true so that, if the signal never fired, the check below fails instead of passing.
    bool sheetOpenWhenAsked = true;
    // Records whether the sheet was still visible at the moment the model asked for the
    // onboarding; two sheets at once is what this order prevents.
    QObject::connect(model.get(), &AppModel::showOnboardingChanged, sheet.get(),
                     [&] { sheetOpenWhenAsked = sheet->isVisible(); });
    QTest::mouseClick(grant, Qt::LeftButton);
    EXPECT_TRUE(model->showOnboarding());
    EXPECT_FALSE(sheetOpenWhenAsked);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(SettingsSheetTest, GrantIsGoneOnceTheModelKnowsAccessWasGranted)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    auto sheet = openSheet(*model);
    fakes.fullDiskAccess = true;
    model->refreshFullDiskAccess();
    EXPECT_EQ(child<QLabel>(*sheet, "fullDiskAccess")->text(), "Granted");
    EXPECT_FALSE(child<QPushButton>(*sheet, "grant")->isVisible());
}

TEST_F(SettingsSheetTest, ReturnPressesDoneWhereverTheFocusIs)
{
    auto model = makeModel();
    // Focus on a checkbox, a button and a menu in turn; a new sheet for each, as Return closes the
    // one before.
    for (const char* focused : {"wholeHome", "addFolder", "largeThreshold"}) {
        auto sheet = openSheet(*model);
        QWidget* widget = child(*sheet, focused);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_FALSE(sheet->isVisible()) << focused;
        EXPECT_EQ(sheet->result(), QDialog::Accepted) << focused;
    }
}

TEST_F(SettingsSheetTest, FoldersAreAddedOnceAndRemovedAtOnce)
{
    // An empty stored list, so the sheet starts with the "noFolders" placeholder.
    stored()->setValue(QStringLiteral("projectRoots"), QStringList());
    auto model = makeModel();
    auto sheet = openSheet(*model);
    EXPECT_TRUE(child<QLabel>(*sheet, "noFolders")->isVisible());

    const QString a = home("work"), b = home("code");
    QString startedIn, prompt;
    // One answer per click: a single folder, then a repeat of a, b and b with a trailing slash,
    // then an empty list for a cancelled dialog.
    QList<QStringList> answers = {{a}, {a, b, b + "/"}, {}};
    // The chooser is replaced, so no real dialog opens; it records where it started and the label
    // of its confirm button.
    sheet->setFolderChooser([&](const QString& start, const QString& confirm) {
        startedIn = start;
        prompt = confirm;
        return answers.takeFirst();
    });
    auto* add = child<QPushButton>(*sheet, "addFolder");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(startedIn, FS::home());
    EXPECT_EQ(prompt, "Add");
    EXPECT_EQ(model->projectRoots(), QStringList({a}));
    // Of a, b and "b/", only b is new: the repeat of a and the slashed form of b are dropped,
    // giving {a, b}.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(model->projectRoots(), QStringList({a, b}));
    // An empty answer leaves the list as it was.
    QTest::mouseClick(add, Qt::LeftButton); // cancelled
    EXPECT_EQ(model->projectRoots(), QStringList({a, b}));
    EXPECT_EQ(shown(*sheet, "projectFolder").size(), 2);
    EXPECT_EQ(shown(*sheet, "noFolders").size(), 0);

    auto removeButtons = shown<QToolButton>(*sheet, "removeFolder");
    ASSERT_EQ(removeButtons.size(), 2);
    // The first remove button belongs to a; one click removes it and writes the new list to the
    // stored settings straight away.
    QTest::mouseClick(removeButtons.first(), Qt::LeftButton);
    EXPECT_EQ(model->projectRoots(), QStringList({b}));
    EXPECT_EQ(stored()->value(QStringLiteral("projectRoots")).toStringList(), QStringList({b}));
}

TEST_F(SettingsSheetTest, IgnoredItemsAreListedByIdInCodePointOrderAndRestored)
{
    auto model = makeModel();
    // An id is a path or a tool's word: it may hide a direction control.
    const QString large = QString::fromUtf8("C-large\u202Etxt.iso");
    // Given in no order; ids are sorted by code point, so "C" (0x43) comes before "a" (0x61) and
    // "b".
    model->setIgnored({QStringLiteral("b-cache"), QStringLiteral("a-logs"), large});
    model->setIgnoredNames({{QStringLiteral("b-cache"), QStringLiteral("Another cache")},
                            {QStringLiteral("a-logs"), QStringLiteral("Zed logs")}});
    auto sheet = openSheet(*model);
    QStringList names;
    for (ElidedLabel* label : shown<ElidedLabel>(*sheet, "ignoredName"))
        names << label->text();
    // By id, capitals first; the id, shown as names are, stands in for a missing name.
    EXPECT_EQ(names, QStringList({"C-large\\u202Etxt.iso", "Zed logs", "Another cache"}));
    // Each Restore is read with what it restores, so that a reader tells them apart.
    QStringList restores;
    // Names for assistive tools, in the same row order as the labels.
    for (QPushButton* restore : shown<QPushButton>(*sheet, "restore"))
        restores << restore->accessibleName();
    // The label of the id carries the same spelt-out control, so it cannot reverse the rest of the
    // read text.
    EXPECT_EQ(restores, QStringList({"Restore C-large\\u202Etxt.iso", "Restore a-logs", "Restore b-cache"}));

    // Row 1 is a-logs, so only that id leaves the ignored list.
    QTest::mouseClick(shown<QPushButton>(*sheet, "restore").at(1), Qt::LeftButton);
    EXPECT_EQ(AppTest::sorted(model->ignored()), QStringList({large, "b-cache"}));
    EXPECT_EQ(shown(*sheet, "ignoredName").size(), 2);
}

TEST_F(SettingsSheetTest, TheWheelOverAClosedMenuScrollsTheFormAndChangesNothing)
{
    auto model = makeModel();
    auto sheet = openSheet(*model);
    settle();
    QScrollBar* scroll = form(*sheet)->verticalScrollBar();
    // The form must be able to scroll, or the wheel could not move it.
    ASSERT_GT(scroll->maximum(), 0);
    const QStringList keys = storedKeys();
    for (const char* name : {"largeThreshold", "downloadsDays", "tempDays", "language"}) {
        auto* menu = child<QComboBox>(*sheet, name);
        form(*sheet)->ensureWidgetVisible(menu);
        settle();
        const int choice = menu->currentIndex();
        const int before = scroll->value();
        // Wheel down unless the form is already at the bottom, so the scroll always has room to
        // move.
        const bool down = before < scroll->maximum();
        // -120 is one notch down, 120 one notch up.
        wheel(menu, down ? -120 : 120);
        EXPECT_EQ(menu->currentIndex(), choice) << name;
        // The form moved the way the wheel turned; together with the unchanged index this shows
        // the notch passed from the closed menu to the form.
        EXPECT_EQ(scroll->value() > before, down) << name;
        EXPECT_NE(scroll->value(), before) << name;
    }
    // The fixture model's starting values, unchanged after four notches over four menus.
    EXPECT_EQ(model->largeThresholdMB(), 1000);
    EXPECT_EQ(model->downloadsDays(), 90);
    EXPECT_EQ(model->tempDays(), 3);
    EXPECT_EQ(model->language(), "system");
    EXPECT_EQ(storedKeys(), keys);
}

TEST_F(SettingsSheetTest, LongNamesFromTheDiskAreShortenedInTheMiddleAndTheFormKeepsTheSheetsWidth)
{
    // 120 characters, with markup and an ampersand that must stay mere characters.
    const QString name = QStringLiteral("<b>Report</b> & <img src=/dev/zero>") + QString(85, QLatin1Char('x'));
    // "<b>Report</b> & <img src=/dev/zero>" is 35 characters, plus 85 x's makes 120.
    ASSERT_EQ(name.size(), 120);
    // The first 40 characters with their slashes turned into dashes, then 80 y's: one path segment
    // of 120 characters.
    const QString folder = home("projects/" + name.mid(0, 40).replace(QLatin1Char('/'), QLatin1Char('-')) + QString(80, QLatin1Char('y')));
    auto model = makeModel();
    model->setProjectRoots({folder});
    model->setIgnored({QStringLiteral("/fixture/long"), QStringLiteral("/fixture/short")});
    model->setIgnoredNames({{QStringLiteral("/fixture/long"), name}});
    auto sheet = openSheet(*model);
    settle();

    const QWidget* viewport = form(*sheet)->viewport();
    // The form's contents are no wider than the viewport, so nothing needs sideways scrolling.
    EXPECT_LE(form(*sheet)->widget()->width(), viewport->width());
    QList<QWidget*> controls;
    for (QWidget* control : sheet->findChildren<QPushButton*>())
        controls << control;
    for (QWidget* control : sheet->findChildren<QComboBox*>())
        controls << control;
    for (QWidget* control : controls) {
        if (!control->isVisible() || !viewport->isAncestorOf(control))
            continue;
        // The control's rectangle in viewport coordinates; right() is x + width - 1, hence the
        // bound of width - 1.
        const QRect at(control->mapTo(viewport, QPoint(0, 0)), control->size());
        EXPECT_LE(at.right(), viewport->width() - 1) << control->objectName().toStdString();
    }

    const QList<ElidedLabel*> names = shown<ElidedLabel>(*sheet, "ignoredName");
    ASSERT_EQ(names.size(), 2);
    // The label keeps the full name; only its drawn text is shortened.
    EXPECT_EQ(names.first()->text(), name);
    // The ellipsis sits in the middle: the start "<b>Report" stays as literal text and the end
    // keeps the x's.
    EXPECT_TRUE(names.first()->shownText().contains(QStringLiteral("…")));
    EXPECT_TRUE(names.first()->shownText().startsWith(QStringLiteral("<b>Report")));
    EXPECT_TRUE(names.first()->shownText().endsWith(QStringLiteral("xxx")));
    EXPECT_EQ(shownToolTip(names.first()), name);
    // The short id fits, so it gets no tooltip.
    EXPECT_TRUE(names.last()->toolTip().isEmpty()); // shown whole: no tooltip

    const QList<ElidedLabel*> folders = shown<ElidedLabel>(*sheet, "projectFolder");
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders.first()->shownText().contains(QStringLiteral("…")));
    // The folder's tooltip is its display path, not the raw path.
    EXPECT_EQ(shownToolTip(folders.first()), FS::displayPath(folder));
}

TEST_F(SettingsSheetTest, RestoreKeepsTheFormWhereItWasAndHandsTheFocusToANeighbour)
{
    auto model = makeModel();
    model->setIgnored({"/fixture/a", "/fixture/b", "/fixture/c", "/fixture/d", "/fixture/e", "/fixture/f"});
    auto sheet = openSheet(*model);
    // Focus only lands in an active window, which the checks on focusWidget need.
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    settle();
    QScrollBar* scroll = form(*sheet)->verticalScrollBar();
    const auto restoreButtons = [&sheet] { return shown<QPushButton>(*sheet, "restore"); };
    // Tab focus and Space, as a keyboard user presses a button.
    const auto press = [](QPushButton* button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        settle();
    };

    form(*sheet)->ensureWidgetVisible(restoreButtons().at(2));
    settle();
    const int at = scroll->value();
    // The third row lies below the first view, so the form has been scrolled.
    ASSERT_GT(at, 0);
    // Removes /fixture/c; its row goes and the rows below move up.
    press(restoreButtons().at(2));
    EXPECT_FALSE(model->ignored().contains("/fixture/c"));
    EXPECT_EQ(scroll->value(), at);
    // The next row has moved into its place.
    ASSERT_EQ(restoreButtons().size(), 5);
    // Index 2 now holds the row that was fourth.
    EXPECT_EQ(QApplication::focusWidget(), restoreButtons().at(2));

    // The last row's neighbour is the one before it.
    press(restoreButtons().last());
    ASSERT_EQ(restoreButtons().size(), 4);
    EXPECT_EQ(QApplication::focusWidget(), restoreButtons().last());
    // The list is shorter and the scroll range may have shrunk below the old value, so the form
    // stays where it was or as far as it still goes.
    EXPECT_EQ(scroll->value(), std::min(at, scroll->maximum()));

    // With no row left the focus stays in the list, and the form where it was.
    while (!restoreButtons().isEmpty())
        press(restoreButtons().first());
    EXPECT_TRUE(model->ignored().isEmpty());
    QWidget* list = child(*sheet, "ignoredItems");
    // With no buttons left, focus goes to the list or one of its children, not to Done or out of
    // the form.
    EXPECT_TRUE(QApplication::focusWidget() == list || list->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(scroll->value(), std::min(at, scroll->maximum()));
}

// Tab goes through the form from the top down and then to Done, as the user
// reads it, also after a folder was added and an item restored: rows made
// later must not go to the end of the order.
TEST_F(SettingsSheetTest, TabFollowsTheFormFromTopToBottomAlsoAfterItsRowsAreRebuilt)
{
    stored()->setValue(QStringLiteral("projectRoots"), QStringList{home("work")});
    // Grant then shows and adds one more control to the Tab order.
    fakes.fullDiskAccess = false; // the sheet offers Grant
    auto model = makeModel();
    model->setIgnored({"/fixture/a", "/fixture/b"});
    auto sheet = openSheet(*model);
    // Each Add returns the code folder, which builds one more folder row.
    sheet->setFolderChooser([this](const QString&, const QString&) { return QStringList{home("code")}; });
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    settle();
    QWidget* contents = form(*sheet)->widget();
    QPushButton* done = buttonWithText<QPushButton>(*sheet, QStringLiteral("Done"));

    // The controls that Tab reaches from Done until it comes back to it.
    const auto tabStops = [&] {
        done->setFocus(Qt::TabFocusReason);
        QList<QWidget*> stops;
        // At most 100 presses, so an order that never returns to Done ends the loop.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            // Back at Done: every stop in between has been collected.
            if (now == done)
                break;
            stops.append(now);
        }
        return stops;
    };
    // Each stop lies below the one before, or beside it to the right.
    const auto expectTopToBottom = [&](const char* when) {
        // At least ten stops, so the order check covers the form's many controls.
        const QList<QWidget*> stops = tabStops();
        ASSERT_GE(stops.size(), 10) << when;
        // Starts above and left of everything, so the first stop always counts as below it.
        QPoint previous(-1, -1);
        int previousHeight = 0;
        for (QWidget* stop : stops) {
            // A control of the form, not the form itself, whose focus could not be seen.
            EXPECT_TRUE(contents->isAncestorOf(stop)) << when << ": " << stop->metaObject()->className();
            if (!contents->isAncestorOf(stop))
                continue;
            const QPoint at = stop->mapTo(contents, QPoint(0, stop->height() / 2));
            // Same row when the midpoints differ by less than half the taller of the two; heights
            // 30 and 24 give 15, so midpoints 10 apart share a row and 20 apart do not.
            const bool sameRow = std::abs(at.y() - previous.y()) < std::max(previousHeight, stop->height()) / 2;
            // On one row the stop must lie further right, otherwise further down.
            EXPECT_TRUE(sameRow ? at.x() > previous.x() : at.y() > previous.y())
                << when << ": " << stop->metaObject()->className() << " " << stop->objectName().toStdString()
                << " at " << at.x() << "," << at.y() << " after " << previous.x() << "," << previous.y();
            previous = at;
            previousHeight = stop->height();
        }
    };

    expectTopToBottom("as opened");
    QTest::mouseClick(child<QPushButton>(*sheet, "addFolder"), Qt::LeftButton);
    ASSERT_EQ(model->projectRoots().size(), 2);
    settle();
    expectTopToBottom("after a folder was added");
    // Restoring rebuilds the ignored rows; the check after it shows the new rows keep their place
    // in the order.
    QTest::mouseClick(shown<QPushButton>(*sheet, "restore").first(), Qt::LeftButton);
    ASSERT_EQ(model->ignored().size(), 1);
    settle();
    expectTopToBottom("after an item was restored");
}

// Tab from Done into the form, and back with Shift+Tab, scrolls the form to
// the control it reaches, as Tab within the form does: the focus never goes
// where it cannot be seen.
TEST_F(SettingsSheetTest, TabFromDoneIntoTheFormShowsTheControlItReaches)
{
    auto model = makeModel();
    auto sheet = openSheet(*model);
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    settle();
    QScrollArea* scroll = form(*sheet);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QPushButton* done = buttonWithText<QPushButton>(*sheet, QStringLiteral("Done"));
    // True only when the whole control lies within the visible viewport.
    const auto shownWhole = [scroll](const QWidget* control) {
        const QRect area(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        return scroll->viewport()->rect().contains(area);
    };

    // Tab from Done reaches the form's first control and Shift+Tab its last, so each case starts
    // the form scrolled to the opposite end.
    for (const auto& [key, from] : {std::pair{Qt::Key_Tab, "the bottom"}, std::pair{Qt::Key_Backtab, "the top"}}) {
        bar->setValue(key == Qt::Key_Tab ? bar->maximum() : 0);
        done->setFocus(Qt::TabFocusReason);
        QTest::keyClick(done, key);
        QWidget* reached = QApplication::focusWidget();
        // The key must land on a control inside the form, not on the form or outside it.
        ASSERT_TRUE(reached && scroll->widget()->isAncestorOf(reached)) << from;
        EXPECT_TRUE(shownWhole(reached)) << "from " << from << ": " << reached->metaObject()->className();
    }
}

// Styles give the default button the outline they draw round the focus: Tab
// reaching Done must still change how it looks, or nobody sees the focus there.
TEST_F(SettingsSheetTest, TheKeyboardFocusOnDoneCanBeSeen)
{
    auto model = makeModel();
    auto sheet = openSheet(*model);
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    settle();
    QPushButton* done = buttonWithText<QPushButton>(*sheet, QStringLiteral("Done"));
    // Done is the default button, the case where styles may already draw the focus outline.
    ASSERT_TRUE(done->isDefault());
    child<QCheckBox>(*sheet, "wholeHome")->setFocus(Qt::TabFocusReason);
    // Marks the focus change as coming from the keyboard, so styles draw the focus indication they
    // draw for Tab.
    sheet->setAttribute(Qt::WA_KeyboardFocusChange);
    // Done as drawn while another control has the focus.
    const QImage elsewhere = done->grab().toImage();
    done->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(done->hasFocus());
    // The drawing must differ once Done has the focus.
    EXPECT_NE(done->grab().toImage(), elsewhere);
}

TEST_F(SettingsSheetTest, TheUpdateCheckShowsItsProgressThenOneStatusLine)
{
    // A port where nobody listens: the check fails.
    auto services = fakes.services();
    // Port 9 on the local host, where the test expects no listener, so the check ends in failure.
    services.updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    AppModel model(services);
    auto sheet = openSheet(model);
    auto* check = child<QPushButton>(*sheet, "checkUpdates");
    auto* spinner = child(*sheet, "updateSpinner");
    auto* status = child<ElidedLabel>(*sheet, "updateStatus");
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(status->isVisible());

    // While the check runs, the button is disabled and only the spinner shows.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(status->isVisible());
    // The button is enabled again when the check ends; then the spinner hides and one status line
    // appears.
    ASSERT_TRUE(waitFor([&] { return check->isEnabled(); }));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Site unreachable. Try again.");
}

// The text for each outcome, from a static method that needs no sheet.
TEST_F(SettingsSheetTest, UpdateStatusTexts)
{
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::upToDate()), "Pulvo is up to date.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::failed()), "Site unreachable. Try again.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::update(Release{QStringLiteral("2.1"), {}, {}, {}})),
              "Version 2.1 is available.");
}

TEST(SettingsSheetItalian, UpdateStatusTexts)
{
    // Switches the texts to Italian for the rest of this test.
    L10n::setItalianForTesting(true);
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::update(Release{QStringLiteral("2.1"), {}, {}, {}})),
              "Disponibile la versione 2.1.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::upToDate()), "Pulvo è aggiornato.");
}

TEST_F(SettingsSheetTest, TheHelpButtonOpensTheHelpWindowAndTheLinksGoToTheSite)
{
    auto model = makeModel();
    auto sheet = openSheet(*model);
    int helpRequests = 0;
    // Help is a signal to the sheet's owner, not a link, so it is counted here.
    QObject::connect(sheet.get(), &SettingsSheet::helpRequested, [&] { ++helpRequests; });
    OpenedUrls opened;
    // URLs with these schemes go to the collector's open slot instead of a browser or a mail
    // program.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opened, "open");
    QTest::mouseClick(button(*sheet, "Pulvo Help"), Qt::LeftButton);
    QTest::mouseClick(button(*sheet, "Pulvo website"), Qt::LeftButton);
    QTest::mouseClick(button(*sheet, "Email support"), Qt::LeftButton);
    EXPECT_EQ(helpRequests, 1);
    EXPECT_EQ(opened.urls, QList<QUrl>({Vendor::siteURL(), Vendor::supportMailURL()}));
    // The handlers are removed so that later tests open URLs as usual.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

}

namespace {

TEST(SettingsFolderDialog, OffersFoldersOnlyAndReturnsSeveralAtOnce)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("folders"));
    for (const char* name : {"alpha", "beta", "gamma"})
        TestSupport::makeDir(scratch(QString::fromLatin1(name)));
    TestSupport::writeFile(scratch("file.txt"), 10);

    QStringList listed;
    // Runs once the event loop turns, which is inside the modal loop of the dialog that the call
    // below opens and waits on.
    QTimer::singleShot(0, [&] {
        // The dialog is the active modal widget while the chooser waits.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed check below must not leave the dialog waiting for a user.
        auto closeOnFailure = qScopeGuard([dialog] {
            // Closes a dialog still open when an assertion leaves the lambda early, so the chooser
            // returns instead of waiting.
            if (dialog->isVisible())
                QMetaObject::invokeMethod(dialog, "reject");
        });
        // The confirm button carries the prompt passed to the chooser.
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // file.txt is not listed, so three rows means the three folders and nothing else; the wait
        // allows up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 3; }, 10000));
        // The folder model fills and sorts itself in the background: pick rows by name.
        for (int row = 0; row < 3; ++row) {
            // Rows are read from the view's current root, the scratch folder.
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            const QString name = index.data().toString();
            listed << name;
            // Every row but beta is selected, to show that several folders come back at once.
            if (name != QLatin1String("beta"))
                view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Sorted because the model's row order is not relied on.
        listed.sort();
        // Accepted through the event queue, so the dialog returns its selection as if the user had
        // confirmed.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // folderDialog returns a chooser of the same shape as the one the tests install with
    // setFolderChooser, and calling it blocks until the dialog closes.
    const QStringList chosen = SettingsSheet::folderDialog(nullptr)(scratch.path(), QStringLiteral("Add"));
    EXPECT_EQ(listed, QStringList({"alpha", "beta", "gamma"}));
    QStringList chosenSorted = chosen;
    chosenSorted.sort();
    // Exactly the two selected folders, as full paths and with beta left out.
    EXPECT_EQ(chosenSorted, QStringList({scratch("alpha"), scratch("gamma")}));
}

}
