// The history sheet lists the cleanups newest first and can empty the history.
#include "SheetTestSupport.h"
#include "ui/sheets/HistorySheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using AppTest::GB;

HistoryEntry entry(const QDateTime& date, qint64 bytes, qint64 count, bool movedToTrash)
{
    return HistoryEntry{QUuid::createUuid(), date, bytes, count, movedToTrash};
}

class HistorySheetTest : public SheetTest {
protected:
    static QString totalLine(const HistorySheet& sheet)
    {
        for (QLabel* label : sheet.findChildren<QLabel*>())
            if (label->text().startsWith(QLatin1String("Space freed so far: ")))
                return label->text();
        return {};
    }

    static QStringList row(const QTreeWidget& list, int index)
    {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column)
            texts << list.topLevelItem(index)->text(column);
        return texts;
    }
};

TEST_F(HistorySheetTest, AnEmptyHistoryShowsItsTextAndNoReset)
{
    auto model = makeModel();
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    EXPECT_EQ(totalLine(sheet), "Space freed so far: Zero KB");
    bool emptyTextShown = false;
    for (QLabel* label : sheet.findChildren<QLabel*>())
        emptyTextShown |= label->text() == "No cleanups yet." && label->isVisible();
    EXPECT_TRUE(emptyTextShown);
    EXPECT_FALSE(child(sheet, "historyList")->isVisible());
    EXPECT_FALSE(button(sheet, "Reset")->isVisible());
    EXPECT_EQ(sheet.width(), 480);
}

TEST_F(HistorySheetTest, EntriesAreListedNewestFirstAndOnlyPermanentOnesCountAsFreed)
{
    auto model = makeModel();
    const QDateTime first(QDate(2024, 5, 19), QTime(23, 13));
    model->setHistory({entry(first, GB, 1, false), entry(first.addDays(1), 2 * GB, 2, true),
                       entry(first.addDays(2), 3 * GB, 7, false)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
    EXPECT_EQ(totalLine(sheet), "Space freed so far: 4 GB");
    auto* list = child<QTreeWidget>(sheet, "historyList");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(row(*list, 0), QStringList({"May 21, 2024 at 11:13 PM", "7 items", "", "3 GB"}));
    EXPECT_EQ(row(*list, 1), QStringList({"May 20, 2024 at 11:13 PM", "2 items", "to Trash", "2 GB"}));
    EXPECT_EQ(row(*list, 2), QStringList({"May 19, 2024 at 11:13 PM", "1 item", "", "1 GB"}));
    EXPECT_EQ(list->columnWidth(3), 90);
    EXPECT_TRUE(list->topLevelItem(0)->textAlignment(3) & Qt::AlignRight);
}

TEST_F(HistorySheetTest, ResetEmptiesTheHistoryAndItsStoredValueAndTheSheetStaysOpen)
{
    auto model = makeModel();
    model->setHistory({entry(QDateTime::currentDateTime(), GB, 3, false)});
    HistorySheet sheet(*model, nullptr);
    sheet.show();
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
    QWidget* list = child(sheet, "historyList");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(model->history().size(), 1);
}

TEST(HistorySheetItalian, DatesFollowTheLanguageOfTheRun)
{
    L10n::setItalianForTesting(true);
    EXPECT_EQ(HistorySheet::dateText(QDateTime(QDate(2024, 5, 19), QTime(9, 5))), "19 mag 2024, 09:05");
}

}
