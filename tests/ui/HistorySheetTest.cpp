// The history sheet lists the cleanups newest first and can empty the history.
#include "SheetTestSupport.h"
#include "ui/sheets/HistorySheet.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

using AppTest::GB;

// Gives every entry a fresh id and maps the flag to Disposal::toTrash or Disposal::permanently.
HistoryEntry entry(const QDateTime& date, qint64 bytes, qint64 count, bool movedToTrash)
{
    return HistoryEntry{QUuid::createUuid(), date, bytes, count, movedToTrash ? Disposal::toTrash : Disposal::permanently};
}

class HistorySheetTest : public SheetTest {
protected:
    // Finds the total by its label's prefix; an empty string when no label has it, so the equality
    // checks fail.
    static QString totalLine(const HistorySheet& sheet)
    {
        for (QLabel* label : sheet.findChildren<QLabel*>())
            if (label->text().startsWith(QLatin1String("Space freed so far: ")))
                return label->text();
        return {};
    }

    // The display text of each column of one row, left to right.
    static QStringList row(const QTreeView& list, int index)
    {
        QStringList texts;
        for (int column = 0; column < list.model()->columnCount(); ++column)
            texts << list.model()->index(index, column).data().toString();
        return texts;
    }
};

TEST_F(HistorySheetTest, AnEmptyHistoryShowsItsTextAndNoReset)
{
    auto model = makeModel();
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    // With nothing cleaned the total still shows, as "Zero KB".
    EXPECT_EQ(totalLine(sheet), "Space freed so far: Zero KB");
    bool emptyTextShown = false;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        emptyTextShown |= label->text() == "No cleanups yet." && label->isVisible();
    EXPECT_TRUE(emptyTextShown);
    EXPECT_FALSE(child(sheet, "historyList")->isVisible());
    EXPECT_FALSE(button(sheet, "Reset")->isVisible());
    // The sheet keeps a width of 480.
    EXPECT_EQ(sheet.width(), 480);
}

TEST_F(HistorySheetTest, EntriesAreListedNewestFirstAndOnlyPermanentOnesCountAsFreed)
{
    auto model = makeModel();
    const QDateTime first(QDate(2024, 5, 19), QTime(23, 13));
    // Only the permanent cleanups count: 1 GB + 3 GB gives the 4 GB total, while the 2 GB moved to
    // the Trash is left out.
    model->setHistory({entry(first, GB, 1, false), entry(first.addDays(1), 2 * GB, 2, true),
                       entry(first.addDays(2), 3 * GB, 7, false)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    EXPECT_EQ(totalLine(sheet), "Space freed so far: 4 GB");
    auto* list = child<QTreeView>(sheet, "historyList");
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The newest, two days after the first, comes first; "to Trash" appears only on the row moved
    // there.
    EXPECT_EQ(row(*list, 0), QStringList({"May 21, 2024 at 11:13 PM", "7 items", "", "3 GB"}));
    EXPECT_EQ(row(*list, 1), QStringList({"May 20, 2024 at 11:13 PM", "2 items", "to Trash", "2 GB"}));
    EXPECT_EQ(row(*list, 2), QStringList({"May 19, 2024 at 11:13 PM", "1 item", "", "1 GB"}));
    // The size column is 90 wide and right-aligned.
    EXPECT_EQ(list->columnWidth(3), 90);
    EXPECT_TRUE(list->model()->index(0, 3).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
}

// A cleanup with the Trash on that only emptied the Trash moved nothing there:
// its row says so no more than its summary did, and all of it counts as freed.
TEST_F(HistorySheetTest, ACleanupThatOnlyEmptiedTheTrashIsNotMarkedAsMovedThere)
{
    auto model = makeModel();
    const QDateTime first(QDate(2024, 5, 19), QTime(23, 13));
    // All of this entry's 1 GB emptied the Trash, so its row is not marked "to Trash".
    HistoryEntry emptied = entry(first, GB, 1, true);
    emptied.emptiedTrashBytes = GB;
    // This one moved 3 GB with 1 GB of it emptied from the Trash, so it keeps the mark.
    HistoryEntry both = entry(first.addDays(1), 3 * GB, 4, true);
    both.emptiedTrashBytes = GB;
    model->setHistory({emptied, both});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    // Each entry's emptied Trash counts as freed: 1 GB + 1 GB gives 2 GB.
    EXPECT_EQ(totalLine(sheet), "Space freed so far: 2 GB");
    auto* list = child<QTreeView>(sheet, "historyList");
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(row(*list, 0), QStringList({"May 20, 2024 at 11:13 PM", "4 items", "to Trash", "3 GB"}));
    EXPECT_EQ(row(*list, 1), QStringList({"May 19, 2024 at 11:13 PM", "1 item", "", "1 GB"}));
}

TEST_F(HistorySheetTest, ResetEmptiesTheHistoryAndItsStoredValueAndTheSheetStaysOpen)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 3, false)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    // Reset clears the model and the stored history; the stored key stays, holding an empty
    // history rather than being removed.
    QTest::mouseClick(button(sheet, "Reset"), Qt::LeftButton);
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_TRUE(StoredSettings::loadHistory(*stored()).isEmpty());
    EXPECT_TRUE(stored()->contains(QStringLiteral("history")));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(totalLine(sheet), "Space freed so far: Zero KB");
    EXPECT_FALSE(button(sheet, "Reset")->isVisible());
    EXPECT_FALSE(child(sheet, "historyList")->isVisible());
    // Still empty after a restart.
    model.reset();
    EXPECT_TRUE(makeModel()->history().isEmpty());
}

TEST_F(HistorySheetTest, ReturnPressesDone)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 3, false)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    // Return with the focus on the list accepts the sheet through Done and leaves the history as
    // it was.
    QWidget* list = child(sheet, "historyList");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(model->history().size(), 1);
}

TEST_F(HistorySheetTest, TheFocusFrameGoesRoundTheWholeRow)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 3, true)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    // The sheet must be the active window for the list to draw its focus frame.
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* list = child<QTreeView>(sheet, "historyList");
    // settle() runs before each grab, so the two images differ only by the focus.
    settle();
    const QImage unfocused = list->viewport()->grab().toImage();
    list->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentIndex().row(), 0);
    const QImage focused = list->viewport()->grab().toImage();

    // The frame shows on every column of the row, the size at its right end too.
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        const QRect cell = list->visualRect(list->model()->index(0, column));
        bool changed = false;
        // Each column's scan stops at the first pixel that changed.
        for (int x = cell.left(); x <= cell.right() && !changed; ++x)
            for (int y = 0; y < rowHeight && !changed; ++y)
                changed = focused.pixel(x, y) != unfocused.pixel(x, y);
        EXPECT_TRUE(changed) << "column " << column;
    }
}

// The style's own frame is a pale wash in a translucent edge, lost on a dark
// palette: the focused row is ringed in the highlight colour itself.
TEST_F(HistorySheetTest, TheFocusedRowIsRingedInTheHighlightColourOnADarkPalette)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 3, true), entry(QDateTime::currentDateTime(), GB, 2, false)});
    HistorySheet sheet(*model, nullptr);
    // A dark palette set on the sheet before it is shown, so the list takes it from the start.
    QPalette dark = sheet.palette();
    dark.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2D));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEC, 0xEC, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xDB));
    sheet.setPalette(dark);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* list = child<QTreeView>(sheet, "historyList");
    // As the sheet opens the focus is on Done; one Tab moves it to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from Done, as the sheet opens
    settle();
    ASSERT_TRUE(list->hasFocus());
    const QImage shown = list->viewport()->grab().toImage();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QColor highlight = list->palette().color(QPalette::Highlight);
    // Pixels one in from the left and two in from the right on the first row's middle line must be
    // exactly the highlight colour.
    EXPECT_EQ(QColor(shown.pixel(1, first.center().y())).name().toStdString(), highlight.name().toStdString());
    EXPECT_EQ(QColor(shown.pixel(list->viewport()->width() - 2, first.center().y())).name().toStdString(),
              highlight.name().toStdString());
    // The other rows have none.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // The same left pixel on the second row is some other colour.
    EXPECT_NE(QColor(shown.pixel(1, second.center().y())).name().toStdString(), highlight.name().toStdString());
}

TEST_F(HistorySheetTest, ColumnsFitTheWidestTextOfEveryEntryHoweverFarDown)
{
    // Far below the rows near the top, one cleanup of many items moved to the Trash.
    QList<HistoryEntry> entries{entry(QDateTime(QDate(2020, 1, 1), QTime(9, 0)), GB, 123456, true)};
    // The 3000 entries are dated after the first, so it sorts last at row 3000, far below what the
    // list shows at once; its widths must still fit.
    for (int i = 0; i < 3000; ++i)
        entries.append(entry(QDateTime(QDate(2021, 1, 1), QTime(9, 0)).addSecs(i * 60), GB, 1, false));
    auto model = makeModel();
    model->setHistory(entries);
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    settle();
    auto* list = child<QTreeView>(sheet, "historyList");
    ASSERT_EQ(list->model()->rowCount(), 3001);
    const QModelIndex oldest = list->model()->index(3000, 1);
    EXPECT_EQ(oldest.data().toString(), "123456 items");
    // The count column fits the six-digit count of that last row.
    EXPECT_GE(list->columnWidth(1), QFontMetrics(list->font()).horizontalAdvance("123456 items"));
    EXPECT_GE(list->columnWidth(2), list->sizeHintForIndex(oldest.siblingAtColumn(2)).width());
    EXPECT_EQ(list->columnWidth(3), 90);
    EXPECT_EQ(sheet.width(), 480);
}

TEST_F(HistorySheetTest, StoredEntriesThatCannotBeTrueAreNotListedNorCounted)
{
    // A valid entry of 2 GB and 3 items, beside entries with a negative size, a negative count, a
    // size at the largest 64-bit value and a date of 1e14.
    const QString good = R"({"id":"0F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":2000000000,"count":3,"movedToTrash":false})";
    const QStringList spoiled{
        R"({"id":"1F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":-5000000000,"count":1,"movedToTrash":false})",
        R"({"id":"2F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":1000,"count":-7,"movedToTrash":false})",
        R"({"id":"3F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":9223372036854775807,"count":1,"movedToTrash":false})",
        R"({"id":"4F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":1e14,"bytes":1000,"count":1,"movedToTrash":false})",
    };
    // The history is stored as the UTF-8 bytes of one JSON array under "history".
    stored()->setValue("history", ("[" + good + "," + spoiled.join(",") + "]").toUtf8());
    auto model = makeModel();
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    EXPECT_EQ(totalLine(sheet), "Space freed so far: 2 GB");
    auto* list = child<QTreeView>(sheet, "historyList");
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The date column is skipped; the other columns show only the valid entry.
    EXPECT_EQ(row(*list, 0).mid(1), QStringList({"3 items", "", "2 GB"}));
}

// The scale many desktops use, set before the application is made.
struct AtScale125 {
    // Set before the application is made, since the scale is read when it starts; as the first
    // base it runs before the fixture's members.
    AtScale125() { qputenv("QT_SCALE_FACTOR", "1.25"); }
    ~AtScale125() { qunsetenv("QT_SCALE_FACTOR"); }
};

class HistorySheetScaledTest : public AtScale125, public HistorySheetTest {};

// At a scale of 1.25 the style's frame lost its right edge under the list, so
// the sizes ran into the sheet's background: both edges must look alike.
TEST_F(HistorySheetScaledTest, TheListLooksTheSameAtItsLeftAndRightEdges)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 12, true)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    settle();
    auto* list = child<QTreeView>(sheet, "historyList");
    const QImage shown = sheet.grab().toImage();
    // The grab is in device pixels, so the list's logical edges are scaled.
    const double scale = shown.devicePixelRatio();
    ASSERT_EQ(scale, 1.25);
    const QRect area(list->mapTo(&sheet, QPoint(0, 0)), list->size());
    // For a list at x 10 and 400 wide: left is int(12.5) = 12 and right is int(410 × 1.25) − 1 =
    // 511, the last device column inside the list.
    const int left = int(area.left() * scale);
    const int right = int((area.right() + 1) * scale) - 1;
    // Checked at a third and at two thirds of the list's height.
    for (const int y : {area.top() + area.height() / 3, area.top() + 2 * area.height() / 3}) {
        const int row = int(y * scale);
        EXPECT_EQ(QColor(shown.pixel(right, row)).name().toStdString(), QColor(shown.pixel(left, row)).name().toStdString())
            << "at height " << y;
    }
}

TEST(HistorySheetItalian, DatesFollowTheLanguageOfTheRun)
{
    L10n::setItalianForTesting(true);
    // In Italian the date is day, short month and year, with a 24-hour time.
    EXPECT_EQ(HistorySheet::dateText(QDateTime(QDate(2024, 5, 19), QTime(9, 5))), "19 mag 2024, 09:05");
}

}
