// The results list over a real application model: what a click at each part
// of a row does, the category box, folding, the Grant button, the context
// menu, the keyboard, and that a tick repaints only what it changed.
#include "ResultsTestSupport.h"
#include "model/FS.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/results/ResultsView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QListView>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyleFactory>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using AppTest::item;
using Hit = ResultsDelegate::Hit;
using Part = ResultsDelegate::Part;

namespace {

// The warning text that offersGrant recognises; the Grant button appears on a warning row only
// when its text is this one (or the Italian one in the table below) and the other two conditions
// hold.
const QString fullDiskAccessWarning = QStringLiteral("Some folders need Full Disk Access: grant it to see everything.");

// Fixture over the shared results setup: after scan() fills the application model, show() builds a
// ResultsList on it, and the helpers map item ids, categories and row parts to indexes and points
// in the view's viewport.
class ResultsListTest : public ResultsTest {
protected:
    ResultsList& show()
    {
        // Each call replaces the list, so a test may scan first and show afterwards; the list is
        // built over the model as it stands at that moment.
        list = std::make_unique<ResultsList>(*model);
        // Every path the list asks to preview lands in `previews`, in order, so a test can check
        // what Quick Look would have opened without a real preview window.
        QObject::connect(list.get(), &ResultsList::previewRequested, [this](const QString& path) { previews.append(path); });
        list->resize(1000, 700);
        list->show();
        // The size and visibility are fixed before settling so that the row and control rects the
        // tests query belong to a laid-out 1000×700 list.
        settle();
        return *list;
    }

    ResultsModel* rows() const { return rowsOf(*list); }
    ResultsView* listView() const { return viewOf(*list); }
    // rowOfItem gives -1 for an item that has no row, such as one folded away, filtered out or
    // ignored, and the index built from it is then invalid.
    QModelIndex rowOf(const QString& id) const { return rows()->index(rows()->rowOfItem(id)); }
    QModelIndex headerOf(Category category) const
    {
        return rows()->index(rows()->rowOfHeader(category));
    }
    void clickAt(const QPoint& at)
    {
        // Clicks go to the viewport, not the view, because the rects from partRect and controlRect
        // are in viewport coordinates.
        click(listView()->viewport(), at);
        settle();
    }
    // The click lands on the centre of the control's rect; tests first check that the rect is not
    // empty wherever a control may be absent.
    void clickOn(const QModelIndex& index, Hit control) { clickAt(list->controlRect(index, control).center()); }
    // Reads the check state the row model reports, as an int so it compares directly with
    // Qt::Checked, Qt::PartiallyChecked and Qt::Unchecked.
    int checkState(const QModelIndex& index) const { return rows()->data(index, Qt::CheckStateRole).toInt(); }
    // "item0" to "item39", the even ones app caches, the odd ones logs.
    void showFortyInTwoSections()
    {
        QList<CleanItem> items;
        // The sizes run from 1,000,000 to 1,000,039 bytes, so no two items have the same size, and
        // forty rows are more than a 700-pixel list shows at once.
        for (int i = 0; i < 40; ++i)
            items.append(item(QStringLiteral("item%1").arg(i), 1'000'000 + i, i % 2 ? Category::logs : Category::appCaches));
        scan(items);
        show();
    }

    QStringList previews;
    std::unique_ptr<ResultsList> list;
};

// Keeps the check indicators the style was asked to draw.
class CheckRecorder final : public QProxyStyle {
public:
    // One indicator as the style received it: where it was drawn, the state flags (hover, press,
    // enabled) and the tick it showed.
    struct Check {
        QRect rect;
        QStyle::State state;
        Qt::CheckState checkState;
    };

    // QProxyStyle takes ownership of the Fusion base style, so nothing here deletes it.
    CheckRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Only item-view check indicators are kept; every element, these included, is still drawn
        // by the base style, so the view looks the same as without the recorder.
        if (element == PE_IndicatorItemViewItemCheck) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            // An option that is not a view-item option has no check state, so PartiallyChecked is
            // recorded for it and the tests' exact-state checks then fail for it.
            checks.append({option->rect, option->state, item ? item->checkState : Qt::PartiallyChecked});
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Mutable because drawPrimitive is const; tests clear it before each repaint so that it holds
    // only that repaint's indicators.
    mutable QList<Check> checks;
};

// Returns the first action whose text matches exactly, or null when none does; separators and
// submenus are not searched separately.
QAction* action(const QMenu& menu, const QString& text)
{
    for (QAction* found : menu.actions()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

TEST_F(ResultsListTest, AClickAnywhereOnARowOutsideItsButtonsTicksIt)
{
    scan({item(QStringLiteral("a"), 9'000'000), item(QStringLiteral("b"), 8'000'000)});
    show();
    // Every part of a row outside its buttons is tried in turn, and each is clicked twice, so the
    // selection is empty again before the next part is tried.
    for (Part part : {Part::icon, Part::name, Part::detail, Part::preview, Part::badge, Part::size, Part::space}) {
        const QRect area = list->partRect(rowOf(QStringLiteral("a")), part);
        // An empty rect would mean the part is not laid out, and its centre would not lie on the
        // row, so the loop stops there.
        ASSERT_FALSE(area.isEmpty()) << int(part);
        clickAt(area.center());
        EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("a")}) << int(part);
        clickAt(area.center());
        EXPECT_TRUE(model->selection().isEmpty()) << int(part);
    }
    // The checkbox itself toggles the same way as the rest of the row.
    clickOn(rowOf(QStringLiteral("b")), Hit::checkBox);
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("b")});
    clickOn(rowOf(QStringLiteral("b")), Hit::checkBox);
    EXPECT_TRUE(model->selection().isEmpty());
}

TEST_F(ResultsListTest, ABoxClickedOrSpacePressedTicksThroughTheModelsCheckState)
{
    scan({item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
          item(QStringLiteral("b1"), 1'000'000, Category::logs)},
         {QStringLiteral("A warning.")});
    show();
    QListView* view = listView();
    const QModelIndex header = headerOf(Category::appCaches);
    // One selectionChanged per user action is expected; the count goes up by exactly one per click
    // or key press below.
    QSignalSpy selectionChanges(model.get(), &AppModel::selectionChanged);
    QSignalSpy checks(rows(), &QAbstractItemModel::dataChanged);

    clickOn(rowOf(QStringLiteral("a1")), Hit::checkBox);
    EXPECT_EQ(selectionChanges.count(), 1);
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("a1")});
    EXPECT_EQ(checkState(rowOf(QStringLiteral("a1"))), Qt::Checked);
    // With one of the two app caches ticked, the group's header reports a partial tick.
    EXPECT_EQ(checkState(header), Qt::PartiallyChecked);
    ASSERT_FALSE(checks.isEmpty());
    // The third argument of dataChanged is the list of roles; a tick must announce only the check
    // state, so views need not refetch text, icons or sizes.
    for (const QList<QVariant>& args : std::as_const(checks))
        EXPECT_EQ(args[2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});

    // Space on a row ticks it, on a header its whole group; a full group clears.
    view->setFocus();
    view->setCurrentIndex(rowOf(QStringLiteral("a2")));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(selectionChanges.count(), 2);
    EXPECT_EQ(checkState(header), Qt::Checked);
    view->setCurrentIndex(header);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(selectionChanges.count(), 3);
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(checkState(header), Qt::Unchecked);
    // Ticking one item of the cleared group leaves the header partially checked, and Space on a
    // partial header ticks the rest rather than clearing.
    model->setSelected(model->items()[1], true);
    EXPECT_EQ(checkState(header), Qt::PartiallyChecked);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2"}));
    // Space on a header does not move the current index onto one of its rows.
    EXPECT_EQ(view->currentIndex(), header);

    // A press on the box and a release on the row's name is no click.
    const QModelIndex b1 = rowOf(QStringLiteral("b1"));
    const int changesBefore = int(selectionChanges.count());
    // The press is on the box and the release on the name of the same row, so the press and the
    // release do not meet on one control.
    sendMouse(view->viewport(), QEvent::MouseButtonPress, list->controlRect(b1, Hit::checkBox).center(),
              Qt::LeftButton);
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, list->partRect(b1, Part::name).center(), Qt::LeftButton);
    settle();
    EXPECT_EQ(selectionChanges.count(), changesBefore);
    EXPECT_EQ(checkState(b1), Qt::Unchecked);

    // The model's check state is the one way in, and only for rows that have a box.
    ResultsModel& rowModel = *rows();
    // Setting the header's check state ticks every item of its group; here the logs group holds
    // only b1.
    EXPECT_TRUE(rowModel.setData(headerOf(Category::logs), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkState(b1), Qt::Checked);
    // Only CheckStateRole is accepted, and only with a value; an edit role or an empty QVariant is
    // refused and changes nothing.
    EXPECT_FALSE(rowModel.setData(b1, Qt::Unchecked, Qt::EditRole));
    EXPECT_FALSE(rowModel.setData(b1, QVariant(), Qt::CheckStateRole));
    // Row 0 is the warning (its kind is checked on the next line), which has no box, so a check
    // state is refused there too.
    EXPECT_FALSE(rowModel.setData(rowModel.index(0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rowModel.kind(0), ResultsModel::Kind::warning);
    // The refused calls left the selection as the header tick made it: a1 and a2 from before, plus
    // b1.
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2", "b1"}));
}

TEST_F(ResultsListTest, TheStyleDrawsEachBoxFromTheRowsCheckStateAndThePointer)
{
    scan({item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
          item(QStringLiteral("b1"), 1'000'000, Category::logs)});
    show();
    QListView* view = listView();
    // The recorder lives on the stack, so the view's style is reset to the default before the test
    // ends and the view is never left pointing at a destroyed style.
    CheckRecorder style;
    view->setStyle(&style);
    settle();
    // What the style was asked to draw in the box of the row, at the last repaint.
    const auto drawn = [&](const QModelIndex& index, Hit control) {
        // repaint() paints at once rather than scheduling, so after it the recorder holds exactly
        // the indicators of this paint.
        style.checks.clear();
        view->viewport()->repaint();
        const QRect frame = list->controlRect(index, control);
        QList<CheckRecorder::Check> found;
        // Only indicators drawn wholly inside the control's rect count, so a neighbouring row's
        // box or the header's box is never taken for this one.
        for (const CheckRecorder::Check& check : std::as_const(style.checks))
            if (frame.contains(check.rect))
                found.append(check);
        return found;
    };
    const auto shows = [&](const QModelIndex& index, Hit control, Qt::CheckState state, QStyle::State flag) {
        const QList<CheckRecorder::Check> found = drawn(index, control);
        // A box matches when it was drawn once, with the given tick and with every bit of `flag`
        // set; other flags may also be set.
        return found.size() == 1 && found[0].checkState == state && (found[0].state & flag) == flag;
    };
    const QModelIndex a1 = rowOf(QStringLiteral("a1"));
    const QModelIndex header = headerOf(Category::appCaches);

    EXPECT_TRUE(shows(a1, Hit::checkBox, Qt::Unchecked, QStyle::State_Off | QStyle::State_Enabled));
    EXPECT_TRUE(shows(header, Hit::categoryBox, Qt::Unchecked, QStyle::State_Off));
    model->setSelected(model->items()[0], true);
    EXPECT_TRUE(shows(a1, Hit::checkBox, Qt::Checked, QStyle::State_On));
    // One of the two app caches ticked: the header box is drawn with State_NoChange, the style's
    // flag for a partial tick.
    EXPECT_TRUE(shows(header, Hit::categoryBox, Qt::PartiallyChecked, QStyle::State_NoChange));
    model->setItemsSelected(model->items(), true);
    EXPECT_TRUE(shows(header, Hit::categoryBox, Qt::Checked, QStyle::State_On));

    // The pointer over a box and a press on it show there only.
    const QPoint box = list->controlRect(a1, Hit::checkBox).center();
    sendMouse(view->viewport(), QEvent::MouseMove, box);
    EXPECT_TRUE(shows(a1, Hit::checkBox, Qt::Checked, QStyle::State_MouseOver));
    // Hover shows only on the box under the pointer, not on the other row's box.
    EXPECT_FALSE(shows(rowOf(QStringLiteral("a2")), Hit::checkBox, Qt::Checked, QStyle::State_MouseOver));
    EXPECT_FALSE(shows(a1, Hit::checkBox, Qt::Checked, QStyle::State_Sunken));
    sendMouse(view->viewport(), QEvent::MouseButtonPress, box, Qt::LeftButton);
    // Between press and release the box is drawn sunken.
    EXPECT_TRUE(shows(a1, Hit::checkBox, Qt::Checked, QStyle::State_Sunken));
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, box, Qt::LeftButton);
    // The release completes a click on the box, so a1 goes from ticked to unticked; the pointer is
    // still over it, so hover remains while the sunken state is gone.
    EXPECT_TRUE(shows(a1, Hit::checkBox, Qt::Unchecked, QStyle::State_MouseOver));
    EXPECT_FALSE(shows(a1, Hit::checkBox, Qt::Unchecked, QStyle::State_Sunken));
    sendMouse(view->viewport(), QEvent::MouseMove, list->partRect(a1, Part::name).center());
    // Moving onto the row's name takes the hover off its box.
    EXPECT_FALSE(shows(a1, Hit::checkBox, Qt::Unchecked, QStyle::State_MouseOver));

    view->setEnabled(false);
    // A disabled view draws its boxes without State_Enabled, the header's box included.
    const QList<CheckRecorder::Check> disabled = drawn(header, Hit::categoryBox);
    ASSERT_EQ(disabled.size(), 1);
    EXPECT_FALSE(disabled[0].state & QStyle::State_Enabled);
    view->setStyle(nullptr);
}

TEST_F(ResultsListTest, AnEmptyBoxStandsOutFromTheListOnLightAndDarkPalettes)
{
    scan({item(QStringLiteral("a"), 9'000'000)});
    show();
    QListView* view = listView();
    // The Fusion style is owned here and is reset on the view before this pointer deletes it.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    view->setStyle(fusion.get());
    QPalette dark;
    for (const auto& [role, rgb] : {std::pair{QPalette::Window, 0x2B2B2Eu}, std::pair{QPalette::WindowText, 0xEEEEEEu},
                                    std::pair{QPalette::Base, 0x1E1E20u}, std::pair{QPalette::Text, 0xEEEEEEu},
                                    std::pair{QPalette::Button, 0x3A3A3Du}, std::pair{QPalette::ButtonText, 0xEEEEEEu}})
        dark.setColor(role, QColor(QRgb(rgb)));
    // The light palette is Fusion's own standard palette; the dark one sets only the six roles
    // above and leaves the rest at their defaults.
    for (const QPalette& palette : {fusion->standardPalette(), dark}) {
        view->setPalette(palette);
        settle();
        const QImage shown = view->viewport()->grab().toImage();
        const QRect box = list->controlRect(rowOf(QStringLiteral("a")), Hit::checkBox);
        // qGray maps a colour onto 0 to 255, so the test compares lightness alone and ignores hue.
        const int base = qGray(palette.color(QPalette::Base).rgb());
        int most = 0;
        // The largest lightness difference from the list's base colour anywhere inside the empty
        // box must reach 32, so some part of the box, such as its border, stands out against the
        // row whichever palette is in use.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                most = std::max(most, std::abs(qGray(shown.pixel(x, y)) - base));
        EXPECT_GE(most, 32) << palette.color(QPalette::Base).name().toStdString();
    }
    view->setStyle(nullptr);
}

TEST_F(ResultsListTest, TheRevealButtonShowsAllPathsAndTheIgnoreButtonDropsTheItemWithoutTicking)
{
    // Both folders exist on disk, so revealing works on real paths.
    TestSupport::makeDir(home("Caches/one"));
    TestSupport::makeDir(home("Caches/two"));
    CleanItem two = item(QStringLiteral("two"), 9'000'000);
    two.urls = {home("Caches/one"), home("Caches/two")};
    scan({two, item(QStringLiteral("other"), 1'000'000)});
    show();

    // No file manager on the bus: the folder that holds the first path opens.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pulvo-test-bus");
    OpenedUrls opened;
    // While the handler is set, every file URL QDesktopServices would open goes to `opened`
    // instead of a real program; it is unset right after the click so later tests open nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    clickOn(rowOf(QStringLiteral("two")), Hit::reveal);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Only one folder opens, the one holding the first path, although the item has two.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(home("Caches"))});
    EXPECT_TRUE(model->selection().isEmpty());

    // Ignoring drops the item from the model and puts it in the ignored set without ticking it;
    // its row then no longer exists.
    clickOn(rowOf(QStringLiteral("two")), Hit::ignore);
    EXPECT_EQ(AppTest::ids(model->items()), QStringList{QStringLiteral("other")});
    EXPECT_TRUE(model->ignored().contains(QStringLiteral("two")));
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(rows()->rowOfItem(QStringLiteral("two")), -1);
}

TEST_F(ResultsListTest, AnItemWithoutPathsHasNoRevealButtonYetKeepsItsPlace)
{
    CleanItem bare = item(QStringLiteral("bare"), 9'000'000);
    // An item with no paths has nothing to reveal.
    bare.urls.clear();
    scan({bare, item(QStringLiteral("file"), 8'000'000)});
    show();
    const QModelIndex bareRow = rowOf(QStringLiteral("bare"));
    const QModelIndex fileRow = rowOf(QStringLiteral("file"));
    EXPECT_TRUE(list->controlRect(bareRow, Hit::reveal).isEmpty());
    const QRect reveal = list->controlRect(fileRow, Hit::reveal);
    ASSERT_FALSE(reveal.isEmpty());
    // The size and the ignore button line up with the rows that have one.
    EXPECT_EQ(list->partRect(bareRow, Part::size).left(), list->partRect(fileRow, Part::size).left());
    EXPECT_EQ(list->controlRect(bareRow, Hit::ignore).left(), list->controlRect(fileRow, Hit::ignore).left());
    // Where the button would be, the row is plain row.
    const QRect bareArea = listView()->visualRect(bareRow);
    // The point is the reveal button's x on the bare row's y, so it lies on the bare row where the
    // file row has its button.
    clickAt(QPoint(reveal.center().x(), bareArea.center().y()));
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("bare")});
    // An empty tooltip there shows no hidden button lies under the point.
    EXPECT_EQ(list->toolTipAt(QPoint(reveal.center().x(), bareArea.center().y())), QString());
}

TEST_F(ResultsListTest, TheCategoryBoxTicksExactlyTheVisibleItemsOfItsGroup)
{
    scan({item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
          item(QStringLiteral("a3"), 7'000'000), item(QStringLiteral("b1"), 1'000'000, Category::logs)});
    show();
    const QModelIndex header = headerOf(Category::appCaches);
    const QPoint box = list->controlRect(header, Hit::categoryBox).center();
    EXPECT_EQ(checkState(header), Qt::Unchecked);
    // The header box's tooltip says what a click will do: select while the group is not fully
    // ticked, deselect once it is.
    EXPECT_EQ(list->toolTipAt(box), QStringLiteral("Select the whole category"));

    clickAt(box);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2", "a3"}));
    EXPECT_EQ(checkState(header), Qt::Checked);
    EXPECT_EQ(list->toolTipAt(box), QStringLiteral("Deselect the category"));

    // Some ticked: the box ticks the rest.
    model->setSelected(model->items()[1], false);
    EXPECT_EQ(checkState(header), Qt::PartiallyChecked);
    clickAt(box);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2", "a3"}));
    clickAt(box);
    EXPECT_TRUE(model->selection().isEmpty());

    // Items hidden by the search keep their state.
    model->setSelected(model->items()[2], true);
    // The search hides all app caches but a1; the header box then acts on a1 only, and a3, hidden
    // and ticked, stays ticked through both clicks.
    model->setSearchText(QStringLiteral("A1"));
    // The point is taken again because the header's row moves once the search hides rows.
    const QPoint filteredBox = list->controlRect(headerOf(Category::appCaches), Hit::categoryBox).center();
    clickAt(filteredBox);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a3"}));
    clickAt(filteredBox);
    EXPECT_EQ(AppTest::sorted(model->selection()), QStringList{"a3"});

    // A group without items counts as all ticked, with nothing ticked.
    const ResultsModel::GroupSelection empty = rows()->groupSelection(ItemGroup{Category::logs, {}});
    EXPECT_TRUE(empty.all);
    EXPECT_EQ(empty.selected, 0);
}

TEST_F(ResultsListTest, AFoldedSectionStaysFoldedThroughFiltersSortingAndRescans)
{
    const QList<CleanItem> items{item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
                                 item(QStringLiteral("b1"), 2'000'000, Category::logs)};
    scan(items);
    show();
    // Folding is kept in the application model's collapsed set, not only in the view, which is why
    // it outlives the changes below.
    clickOn(headerOf(Category::appCaches), Hit::fold);
    EXPECT_TRUE(model->collapsed().contains(Category::appCaches));
    // Folded means the app caches header still has a row, its items have none, and the logs item
    // is still listed.
    const auto folded = [this] {
        const int header = rows()->rowOfHeader(Category::appCaches);
        return header >= 0 && rows()->rowOfItem(QStringLiteral("a1")) == -1
            && rows()->rowOfItem(QStringLiteral("a2")) == -1 && rows()->rowOfItem(QStringLiteral("b1")) >= 0;
    };
    EXPECT_TRUE(folded());

    model->setSearchText(QStringLiteral("detail"));
    settle();
    EXPECT_TRUE(folded());
    model->setSortOrder(SortOrder::name);
    model->setSearchText(QString());
    settle();
    EXPECT_TRUE(folded());
    // A rescan with the same items keeps the fold too.
    scan(items);
    settle();
    EXPECT_TRUE(folded());

    // The header still works while folded.
    clickOn(headerOf(Category::appCaches), Hit::categoryBox);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2"}));

    clickOn(headerOf(Category::appCaches), Hit::fold);
    const int header = rows()->rowOfHeader(Category::appCaches);
    // Unfolding brings back every item of the section, directly under its header.
    EXPECT_EQ(rows()->rowOfItem(QStringLiteral("a1")), header + 1);
    EXPECT_EQ(rows()->rowOfItem(QStringLiteral("a2")), header + 2);
}

TEST_F(ResultsListTest, FoldingShowsTheChevronTurningAndTheRowsSlidingUnderTheHeader)
{
    scan({item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
          item(QStringLiteral("a3"), 7'000'000), item(QStringLiteral("b1"), 1'000'000, Category::logs)});
    show();
    ResultsView* view = listView();
    // What the list shows, the picture of a running fold included.
    const auto picture = [view] { return view->grab(view->viewport()->geometry()).toImage(); };
    // The fold has ended once the view reports no fold animation.
    const auto settled = [view] { return AppTest::waitFor([view] { return view->foldAnimation() == nullptr; }); };
    const QImage open = picture();
    const QModelIndex header = headerOf(Category::appCaches);
    const QRect headerRect = view->visualRect(header);
    const QRect chevron = list->controlRect(header, Hit::fold);
    // A click on the chevron, with no turn of the event loop after it: the
    // animation is not left to run before it is looked at.
    const auto pressFold = [&] { click(view->viewport(), chevron.center()); };

    // The row model changes at the click; only the picture of the fold runs over time, on an
    // animation the test can pause and step.
    pressFold();
    // The rows go at once; only their picture moves.
    EXPECT_TRUE(model->collapsed().contains(Category::appCaches));
    EXPECT_EQ(rows()->rowOfItem(QStringLiteral("a1")), -1);
    QVariantAnimation* fold = view->foldAnimation();
    ASSERT_NE(fold, nullptr);
    // 150 ms with an in-and-out quadratic curve; 75 ms below is the midpoint.
    EXPECT_EQ(fold->duration(), 150);
    EXPECT_EQ(fold->easingCurve().type(), QEasingCurve::InOutQuad);
    // Paused, the animation only moves when setCurrentTime is called, so each picture is taken at
    // a known time.
    fold->pause();
    fold->setCurrentTime(0);
    // At time zero the picture is still the open list, although the rows are already gone from the
    // model.
    EXPECT_EQ(picture(), open);
    fold->setCurrentTime(75);
    const QImage middle = picture();
    fold->setCurrentTime(fold->duration());
    ASSERT_TRUE(settled());
    const QImage closed = picture();
    EXPECT_NE(closed, open);
    // Halfway the chevron is between down and right, the header otherwise as it is,
    // and the section's rows are partly hidden under it.
    EXPECT_NE(middle.copy(chevron), open.copy(chevron));
    EXPECT_NE(middle.copy(chevron), closed.copy(chevron));
    // The title strip runs from the header's left edge up to the chevron, so it holds everything
    // in the header but the chevron.
    const QRect title(headerRect.left(), headerRect.top(), chevron.left() - headerRect.left(), headerRect.height());
    EXPECT_EQ(middle.copy(title), open.copy(title));
    // Everything under the header is the area the sliding rows cross.
    const QRect below(0, headerRect.bottom() + 1, open.width(), open.height() - headerRect.bottom() - 1);
    EXPECT_NE(middle.copy(below), open.copy(below));
    EXPECT_NE(middle.copy(below), closed.copy(below));

    // Unfolding runs the other way, from the folded picture to the open one.
    pressFold();
    fold = view->foldAnimation();
    ASSERT_NE(fold, nullptr);
    fold->pause();
    fold->setCurrentTime(0);
    EXPECT_EQ(picture(), closed);
    fold->setCurrentTime(fold->duration());
    ASSERT_TRUE(settled());
    EXPECT_EQ(picture(), open);

    // Left alone, a fold runs to its end by itself.
    pressFold();
    ASSERT_NE(view->foldAnimation(), nullptr);
    ASSERT_TRUE(settled());
    EXPECT_EQ(picture(), closed);
    pressFold();
    ASSERT_TRUE(settled());
    EXPECT_EQ(picture(), open);

    // Anything else that changes the list ends a fold at once.
    pressFold();
    ASSERT_NE(view->foldAnimation(), nullptr);
    // A new search ends the running fold at once, with no wait.
    model->setSearchText(QStringLiteral("a"));
    EXPECT_EQ(view->foldAnimation(), nullptr);
    pressFold();
    ASSERT_NE(view->foldAnimation(), nullptr);
    // A change of selection ends it too.
    model->setItemsSelected({model->items().first()}, true);
    EXPECT_EQ(view->foldAnimation(), nullptr);
}

TEST_F(ResultsListTest, GrantIsOfferedOnlyWhileAllThreeConditionsHold)
{
    struct Case {
        bool needsFullDiskAccess;
        bool fullDiskAccess;
        QString warning;
        bool offered;
    };
    // Grant is offered only when the platform needs Full Disk Access, it is not granted, and the
    // warning is exactly the known English or Italian text; another warning or a loose lowercase
    // phrase does not count.
    const QList<Case> cases{
        {true, false, fullDiskAccessWarning, true},
        {true, false, QStringLiteral("Serve l'Accesso completo al disco"), true},
        {false, false, fullDiskAccessWarning, false},
        {true, true, fullDiskAccessWarning, false},
        {true, false, QStringLiteral("Docker is not responding."), false},
        {true, false, QStringLiteral("needs full disk access"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultsModel::offersGrant(c.needsFullDiskAccess, c.fullDiskAccess, c.warning), c.offered)
            << c.warning.toStdString() << c.needsFullDiskAccess << c.fullDiskAccess;

    fakes.fullDiskAccess = false;
    const QString other = QStringLiteral("Docker is not responding.");
    // Two warnings in this order: the Full Disk Access one is row 0 and the other warning row 1.
    scan({item(QStringLiteral("a"), 9'000'000)}, {fullDiskAccessWarning, other}, true);
    show();
    const QModelIndex first = rows()->index(0);
    EXPECT_EQ(rows()->warning(0), fullDiskAccessWarning);
    // The second warning gets no Grant button, as its text is not the Full Disk Access one.
    EXPECT_TRUE(list->controlRect(rows()->index(1), Hit::grant).isEmpty());
    clickOn(first, Hit::grant);
    // Grant opens the onboarding rather than changing anything itself.
    EXPECT_TRUE(model->showOnboarding());

    // Granted: the warning stays, the button goes.
    fakes.fullDiskAccess = true;
    // The model is asked to read access again and has finished its work before the list is
    // checked.
    model->refreshFullDiskAccess();
    ASSERT_TRUE(AppTest::waitIdle(*model));
    settle();
    EXPECT_EQ(rows()->warning(0), fullDiskAccessWarning);
    // Once access is granted, the warning row stays but its button is gone.
    EXPECT_TRUE(list->controlRect(rows()->index(0), Hit::grant).isEmpty());
}

// The results of a new scan open at their top, wherever the last ones were
// scrolled to.
TEST_F(ResultsListTest, ANewScanShowsItsResultsFromTheTop)
{
    showFortyInTwoSections();
    QScrollBar* bar = listView()->verticalScrollBar();
    // The forty rows must be more than the list shows, or there is nothing to scroll.
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled to the bottom, so a new scan that kept the position would show a non-zero value.
    bar->setValue(bar->maximum());
    QList<CleanItem> items;
    for (int i = 0; i < 40; ++i)
        items.append(item(QStringLiteral("next%1").arg(i), 2'000'000 + i, Category::logs));
    scan(items);
    settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ResultsListTest, TheContextMenuOffersWhatFitsTheItem)
{
    CleanItem three = item(QStringLiteral("three"), 9'000'000);
    // A byte that is not UTF-8 is written as the escape the disk map copies; a
    // direction control stays the real character the path holds.
    three.urls = {home("a b/one"), home("tw") + QChar(0xDC00 + 0xE9) + QChar(0x202E) + "o", home("three")};
    CleanItem bare = item(QStringLiteral("bare"), 8'000'000);
    bare.urls.clear();
    CleanItem docker = item(QStringLiteral("docker"), 7'000'000, Category::docker);
    // A Docker item is removed through Docker rather than as a file, and its menu lacks Quick
    // Look.
    docker.removal = RemovalKind::Docker{DockerTarget::images};
    scan({three, bare, docker});
    show();

    const QString reveal = QStringLiteral("Show in Finder");
    const QString quickLook = QStringLiteral("Quick Look");
    const QString copy = QStringLiteral("Copy path");
    const QString ignore = QStringLiteral("Always ignore");
    const QString divider = QStringLiteral("—");
    std::unique_ptr<QMenu> threeMenu(list->menuFor(rowOf(QStringLiteral("three"))));
    std::unique_ptr<QMenu> bareMenu(list->menuFor(rowOf(QStringLiteral("bare"))));
    std::unique_ptr<QMenu> dockerMenu(list->menuFor(rowOf(QStringLiteral("docker"))));
    ASSERT_TRUE(threeMenu && bareMenu && dockerMenu);
    // Each menu is built for its item: a row with paths gets reveal, Quick Look and copy, a row
    // with none keeps only the divider and ignore, and a header gets no menu at all.
    EXPECT_EQ(menuTexts(*threeMenu), (QStringList{reveal, quickLook, copy, divider, ignore}));
    EXPECT_EQ(menuTexts(*bareMenu), (QStringList{divider, ignore}));
    EXPECT_EQ(menuTexts(*dockerMenu), (QStringList{reveal, copy, divider, ignore}));
    EXPECT_EQ(list->menuFor(headerOf(Category::appCaches)), nullptr);

    // Copy puts every path on the clipboard, one per line, in the item's order.
    action(*threeMenu, copy)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              home("a b/one") + "\n" + home("tw") + "\\xE9" + QChar(0x202E) + "o\n" + home("three"));
    action(*threeMenu, quickLook)->trigger();
    // Quick Look previews only the first path.
    EXPECT_EQ(previews, QStringList{home("a b/one")});
    // Ignore from the menu drops the Docker item, as the ignore button does.
    action(*dockerMenu, ignore)->trigger();
    EXPECT_EQ(AppTest::ids(model->items()), (QStringList{"three", "bare"}));
}

TEST_F(ResultsListTest, TheKeyboardMovesTicksFoldsAndOpensTheMenu)
{
    scan({item(QStringLiteral("a1"), 9'000'000), item(QStringLiteral("a2"), 8'000'000),
          item(QStringLiteral("b1"), 1'000'000, Category::logs)});
    show();
    QListView* view = listView();
    view->setFocus();
    view->setCurrentIndex(headerOf(Category::appCaches));
    // Down moves from a header to the first row under it.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex(), rowOf(QStringLiteral("a1")));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("a1")});
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(model->selection().isEmpty());

    view->setCurrentIndex(headerOf(Category::appCaches));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"a1", "a2"}));
    // Return on a header folds it and keeps the header current.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(model->collapsed().contains(Category::appCaches));
    EXPECT_EQ(view->currentIndex(), headerOf(Category::appCaches));

    // The menu key opens the current row's menu.
    view->setCurrentIndex(rowOf(QStringLiteral("b1")));
    // A keyboard context-menu event carries no pointer position, so the list opens the menu of the
    // current row.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(view, &menuKey);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The first action shows that this is b1's item menu.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Show in Finder"));
    // Closed here, or the popup would stay open into the next test.
    menu->close();
}

TEST_F(ResultsListTest, TheKeyboardsFocusShowsOnEveryKindOfRowAndSpacePressesOnlyAButtonThatIsThere)
{
    fakes.fullDiskAccess = false;
    const QString other = QStringLiteral("Docker is not responding.");
    scan({item(QStringLiteral("a"), 9'000'000)}, {fullDiskAccessWarning, other}, true);
    show();
    QListView* view = listView();
    // The ring recorder, like the check recorder, is reset on the view before the test ends.
    FocusRingRecorder style;
    view->setStyle(&style);
    // The window must be active for the view to draw a keyboard focus ring at all.
    QApplication::setActiveWindow(list.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    // The ring drawn now, if any lies around the whole current row.
    const auto ringOnCurrentRow = [&] {
        style.rings.clear();
        view->viewport()->repaint();
        const QRect row = view->visualRect(view->currentIndex());
        for (const FocusRingRecorder::Ring& ring : std::as_const(style.rings))
            if (ring.byKeyboard && row.contains(ring.rect) && ring.rect.width() > row.width() * 3 / 4)
                return true;
        return false;
    };

    // Tab lands on the first row: the warning with its Grant button.
    view->clearFocus(); // the window gave it the focus when it opened
    // The tab reason is what makes the focus count as keyboard focus for the ring.
    view->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->currentIndex().row(), 0);
    EXPECT_TRUE(ringOnCurrentRow());
    // A warning without a button: the ring, and nothing to press.
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(ringOnCurrentRow());
    // Space and Return on the warning without Grant press nothing, so onboarding stays off.
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(model->showOnboarding());
    QTest::keyClick(view, Qt::Key_Up);
    // Back on the first warning, Space presses its Grant button.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(model->showOnboarding());
    // Reset so the no-match checks below start with onboarding off.
    model->setShowOnboarding(false);

    // Nothing matches: the no-match row shows the focus, and keys do nothing there.
    model->setSearchText(QStringLiteral("nothing like it"));
    settle();
    // End goes to the last row, which is the no-match row while nothing matches.
    QTest::keyClick(view, Qt::Key_End);
    ASSERT_EQ(rows()->kind(view->currentIndex().row()), ResultsModel::Kind::noMatch);
    EXPECT_TRUE(ringOnCurrentRow());
    const QSet<QString> selection = model->selection();
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(model->showOnboarding());
    // Space and Return on the no-match row neither open onboarding nor change the selection.
    EXPECT_EQ(model->selection(), selection);

    // A click gives the focus without a ring, as everywhere else.
    view->clearFocus();
    model->setSearchText(QString());
    settle();
    // Focus taken by mouse is not keyboard focus, so no ring is expected after the click.
    view->setFocus(Qt::MouseFocusReason);
    clickOn(rowOf(QStringLiteral("a")), Hit::row);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_FALSE(ringOnCurrentRow());
    view->setStyle(nullptr);
}

TEST_F(ResultsListTest, ATickRepaintsOnlyItsRowAndItsHeader)
{
    showFortyInTwoSections();
    QSignalSpy changed(rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy relaid(rows(), &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(rows(), &QAbstractItemModel::modelReset);
    clickOn(rowOf(QStringLiteral("item4")), Hit::checkBox);
    EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("item4")});
    // Every row any dataChanged covered, its ranges expanded from first to last row.
    QSet<int> rows;
    for (const QList<QVariant>& args : changed) {
        const auto first = args[0].value<QModelIndex>();
        const auto last = args[1].value<QModelIndex>();
        for (int row = first.row(); row <= last.row(); ++row)
            rows.insert(row);
    }
    // The tick touches exactly the ticked row and its section's header, and nothing is relaid or
    // reset.
    EXPECT_EQ(rows, (QSet<int>{rowOf(QStringLiteral("item4")).row(), headerOf(Category::appCaches).row()}));
    EXPECT_EQ(relaid.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

// The rows the view laid out (asked the size of) while the guard lived.
class LaidOutRows {
public:
    // The set is emptied on entry, so it holds only the rows laid out while this guard lives.
    LaidOutRows()
    {
        rows().clear();
        // The hook is a plain lambda without captures; it reaches the set through the static
        // accessor.
        ResultsDelegate::setLayoutHookForTesting([](int row) { rows().insert(row); });
    }
    // Removing the hook on destruction leaves later tests without it.
    ~LaidOutRows() { ResultsDelegate::setLayoutHookForTesting(nullptr); }
    static QSet<int>& rows()
    {
        // One set for the whole program, shared by every guard.
        static QSet<int> laidOut;
        return laidOut;
    }
};

// A list view lays out every row again after any change of data unless told
// better: a tick must cost the rows it changed, whatever the list's length.
TEST_F(ResultsListTest, ATickLaysOutOnlyTheRowsItChanged)
{
    showFortyInTwoSections();
    const int header = headerOf(Category::appCaches).row();
    const int row = rowOf(QStringLiteral("item4")).row();
    {
        const LaidOutRows laidOut;
        clickOn(rowOf(QStringLiteral("item4")), Hit::checkBox);
        EXPECT_EQ(model->selection(), QSet<QString>{QStringLiteral("item4")});
        // A single tick lays out its own row and its header, however long the list.
        EXPECT_EQ(LaidOutRows::rows(), (QSet<int>{row, header}));
    }
    {
        const LaidOutRows laidOut;
        clickOn(headerOf(Category::appCaches), Hit::categoryBox);
        // The header box ticks the twenty even items of app caches.
        ASSERT_EQ(model->selection().size(), 20);
        QSet<int> section{header};
        for (int i = 0; i < 40; i += 2)
            section.insert(rowOf(QStringLiteral("item%1").arg(i)).row());
        // Every row laid out must belong to the section, its header included; not every one of its
        // rows needs laying out, but the header does.
        EXPECT_TRUE(section.contains(LaidOutRows::rows())) << LaidOutRows::rows().size();
        EXPECT_TRUE(LaidOutRows::rows().contains(header));
    }
}

TEST_F(ResultsListTest, RowsTellTheirSizeTheirButtonsAndTheirNamesToTooltipsAndAssistiveTools)
{
    CleanItem unknown = item(QStringLiteral("unknown"), 0);
    // The size is marked unknown, not zero.
    unknown.sizeKnown = false;
    scan({item(QStringLiteral("known"), 9'000'000), unknown});
    show();
    const QModelIndex known = rowOf(QStringLiteral("known"));
    const QModelIndex unknownRow = rowOf(QStringLiteral("unknown"));
    // Only an unknown size has a tooltip; a known one has none.
    EXPECT_EQ(list->toolTipAt(list->partRect(unknownRow, Part::size).center()),
              QStringLiteral("macOS doesn't report its size"));
    EXPECT_EQ(list->toolTipAt(list->partRect(known, Part::size).center()), QString());
    EXPECT_EQ(list->toolTipAt(list->controlRect(known, Hit::reveal).center()), QStringLiteral("Show in Finder"));
    EXPECT_EQ(list->toolTipAt(list->controlRect(known, Hit::ignore).center()),
              QStringLiteral("Always ignore: don't show it again"));

    // Assistive tools get the name, a dash where the size is unknown, and the last part of the
    // text, joined by commas.
    EXPECT_EQ(rows()->data(unknownRow, Qt::AccessibleTextRole).toString(),
              QString::fromUtf8("unknown, —, Regenerable"));
    EXPECT_EQ(rows()->data(unknownRow, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(listView()->accessibleName(), QStringLiteral("Results"));
}

TEST_F(ResultsListTest, WhenNothingMatchesOnlyTheWarningsAndTheNoMatchRowRemain)
{
    // No Full Disk Access here, and a single plain warning.
    scan({item(QStringLiteral("a"), 9'000'000)}, {QStringLiteral("A warning.")}, false);
    show();
    model->setSearchText(QStringLiteral("nothing like it"));
    settle();
    // Filtering leaves the warning, which no search hides, and one no-match row in place of the
    // items.
    ASSERT_EQ(rows()->rowCount(), 2);
    EXPECT_EQ(rows()->kind(0), ResultsModel::Kind::warning);
    EXPECT_EQ(rows()->kind(1), ResultsModel::Kind::noMatch);
    EXPECT_EQ(rows()->data(rows()->index(1)).toString(), QStringLiteral("No items match the filters."));
}

}
