// Names that hide or reorder what they are ("invoice<U+202E>fdp.sh" shown as
// "invoicehs.pdf", a zero width space inside "photos.bin", a newline): every
// place that shows a name or a path shows each such character as a visible
// escape, and in the lines of the confirmation and the summary each name
// keeps to a direction run of its own, so it cannot reorder the size or the
// words beside it.
#include "ResultsTestSupport.h"
#include "diskmap/DiskMapModel.h"
#include "model/FormatBytes.h"
#include "model/NativePath.h"
#include "scan/Scanner.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainText.h"
#include "ui/sheets/Alerts.h"

#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A name or a part of an error line in a direction run of its own (U+2068 …
// U+2069), in a line that a left-to-right mark starts.
QString inOwnRun(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

const QChar leftToRightLine(0x200E);

class DisguisedNamesTest : public ResultsTest {
protected:
    // The item a scan makes of a finding named by a file or a tool.
    CleanItem itemNamed(const DisguisedName& c)
    {
        const QString raw = *NativePath::decode(c.bytes);
        Candidate candidate({home("Downloads/") + raw}, raw, QStringLiteral("A file."), Category::downloads,
                            Safety::review);
        candidate.knownSize = 6'000'000;
        return *Scanner::makeItem(candidate);
    }

    const QList<DisguisedName> names = disguisedNames();
};

TEST_F(DisguisedNamesTest, RowsShowThemEscaped)
{
    QList<CleanItem> items;
    for (const DisguisedName& c : names)
        items << itemNamed(c);
    scan(items);
    ResultsList list(*model);
    list.resize(1000, 700);
    list.show();
    settle();
    ResultsModel* rows = rowsOf(list);
    for (const DisguisedName& c : names) {
        const QString path = home("Downloads/") + *NativePath::decode(c.bytes);
        const QModelIndex row = rows->index(rows->rowOfItem(path));
        ASSERT_TRUE(row.isValid()) << c.what;
        EXPECT_EQ(rows->data(row, Qt::DisplayRole).toString(), c.shown) << c.what;
        EXPECT_TRUE(rows->data(row, Qt::AccessibleTextRole).toString().startsWith(c.shown + QStringLiteral(", ")))
            << c.what;
        const CleanItem* item = rows->item(row.row());
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(item->removalPreview(), QStringLiteral("~/Downloads/") + c.shown) << c.what;
        EXPECT_EQ(item->urls, QStringList{path}) << c.what; // what is revealed, copied and removed
    }
}

TEST_F(DisguisedNamesTest, TilesBreadcrumbsAndTheInformationLineShowThemEscaped)
{
    QString deepest = home.path();
    for (const DisguisedName& c : names) {
        writeFile(home("map/") + *NativePath::decode(c.bytes), 40'000);
        deepest += '/' + *NativePath::decode(c.bytes);
    }
    writeFile(deepest + QStringLiteral("/file"), 4096);

    DiskMapModel map;
    DiskMapView view(map);
    view.resize(1800, 1400);
    view.show();
    map.load(home("map"));
    map.waitForRunsForTesting();
    settle();
    auto* canvas = namedChild<DiskMapCanvas>(view, QStringLiteral("diskMapCanvas"));
    ASSERT_EQ(canvas->tiles().size(), names.size());
    for (const DiskMapCanvas::Tile& tile : canvas->tiles()) {
        const DiskMapModel::Node& node = canvas->nodes()[tile.node];
        const auto c = std::find_if(names.begin(), names.end(), [&](const DisguisedName& n) {
            return node.url == home("map/") + *NativePath::decode(n.bytes);
        });
        ASSERT_NE(c, names.end()) << NativePath::displayText(node.url).toStdString();
        EXPECT_TRUE(tile.labelled) << c->what;
        EXPECT_EQ(tile.name, c->shown) << c->what;

        sendMouse(canvas, QEvent::MouseMove, tile.rect.center());
        auto* hovered = namedChild<QWidget>(view, QStringLiteral("legendHover"));
        EXPECT_EQ(hovered->findChild<ElidedLabel*>()->text(), QStringLiteral("~/map/") + c->shown) << c->what;
    }

    map.load(deepest);
    map.waitForRunsForTesting();
    settle();
    QStringList crumbs;
    QStringList tips;
    for (QToolButton* crumb : namedChild<QScrollArea>(view, QStringLiteral("breadcrumbs"))->widget()->findChildren<QToolButton*>()) {
        crumbs << crumb->text();
        tips << crumb->toolTip();
    }
    QStringList expected{QStringLiteral("~")};
    QString shownPath = QStringLiteral("~");
    for (const DisguisedName& c : names) {
        expected << PlainText::actionText(c.shown);
        shownPath += '/' + c.shown;
    }
    EXPECT_EQ(crumbs, expected);
    EXPECT_EQ(tips.last(), PlainText::toolTip(shownPath));
}

TEST_F(DisguisedNamesTest, TheConfirmationShowsEachEscapedInItsOwnDirectionRun)
{
    for (const DisguisedName& c : names) {
        const CleanItem item = itemNamed(c);
        const QString message = Alerts::deleteConfirmationMessage({item}, item.size, Disposal::toTrash);
        EXPECT_EQ(message.split(QStringLiteral("\n\n")).value(1),
                  leftToRightLine + QStringLiteral("• ") + inOwnRun(c.shown) + QStringLiteral(" (") + formatBytes(6'000'000) + ')')
            << c.what;
    }
}

// A line whose first name is written right to left still runs left to right
// as Qt lays the alert's text out, so the bullet, the size and the words
// beside the name stay where the language puts them.
TEST_F(DisguisedNamesTest, LinesOfRightToLeftNamesRunLeftToRight)
{
    Candidate candidate({home("Downloads/report.pdf")}, QString::fromUtf8("דוח שנתי.pdf"), QStringLiteral("A file."),
                        Category::downloads, Safety::review);
    candidate.knownSize = 6'000'000;
    const CleanItem item = *Scanner::makeItem(candidate);
    const DeleteSummary summary(0, 0, Disposal::permanently, {item.name + QString::fromUtf8(": נדחה")}, 0, false);
    for (const QString& message : {Alerts::deleteConfirmationMessage({item}, item.size, Disposal::toTrash),
                                   Alerts::summaryMessage(summary, 1'000'000'000)}) {
        QTextDocument shown;
        shown.setPlainText(message);
        for (QTextBlock line = shown.begin(); line.isValid(); line = line.next())
            EXPECT_EQ(line.textDirection(), Qt::LeftToRight) << line.text().toStdString();
    }
}

// An error line names the item or the path and gives a tool's or the system's
// reason, which may hold anything: both parts come escaped from where they
// were read (the item's name, a tool's message) and show so, escaped once,
// each in its own run.
TEST_F(DisguisedNamesTest, TheSummaryShowsEachErrorEscapedInItsOwnDirectionRuns)
{
    for (const DisguisedName& c : names) {
        const CleanItem item = itemNamed(c);
        const QString reason = NativePath::displayText(QStringLiteral("refused by ") + *NativePath::decode(c.bytes));
        const DeleteSummary summary(0, 0, Disposal::permanently, {item.name + QStringLiteral(": ") + reason}, 0, false);
        const QString message = Alerts::summaryMessage(summary, 1'000'000'000);
        EXPECT_TRUE(message.endsWith(QStringLiteral("1 error:\n") + leftToRightLine + inOwnRun(c.shown) + QStringLiteral(": ")
                                     + inOwnRun(QStringLiteral("refused by ") + c.shown)))
            << c.what;
    }
}

}
