// The window by keyboard alone: where the keyboard is after a row leaves the
// list (deleted, ignored) and after the preview closes, and that its ring
// shows there.
#include "MainWindowTestSupport.h"
#include "ui/kit/ContextMenuKey.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/results/ResultsModel.h"
#include "ui/results/ResultsView.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

using AppTest::item;
using AppTest::waitFor;
using AppTest::GB;

class KeyboardTest : public MainWindowTest {
protected:
    KeyboardTest() { ContextMenuKey::install(); }

    ResultsView* view() const { return part<ResultsView>(QStringLiteral("resultsView")); }
    ResultsModel* rows() const { return qobject_cast<ResultsModel*>(view()->model()); }

    // The item the keyboard is on, "" on another kind of row or none.
    QString currentItem() const
    {
        const CleanItem* found = rows()->item(view()->currentIndex().row());
        return found ? found->id : QString();
    }

    // Whether the list has the keyboard and shows its ring on the current row.
    bool ringShown() const
    {
        return view()->hasFocus() && view()->currentIndex().isValid()
            && view()->optionFor(view()->currentIndex()).state.testFlag(QStyle::State_KeyboardFocusChange);
    }

    // The window the desktop makes active again when one above it closes.
    static void backTo(QWidget& window)
    {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    // Tab from the top of the window into the list, then Down to the item.
    void keyTo(const QString& id)
    {
        for (int i = 0; i < 20 && !view()->hasFocus(); ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(view()->hasFocus());
        for (int i = 0; i < 20 && currentItem() != id; ++i)
            press(Qt::Key_Down);
        ASSERT_EQ(currentItem(), id);
    }
};

TEST_F(KeyboardTest, AfterADeleteTheKeyboardIsOnTheNextRowWithItsRing)
{
    makeModel();
    MainWindow& w = showWindow();
    scanned({item("a", 3 * GB), item("b", 2 * GB), item("c", GB)});
    keyTo(QStringLiteral("b"));
    press(Qt::Key_Space);
    ASSERT_EQ(model->selection(), QSet<QString>{QStringLiteral("b")});

    pressSequence(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isActiveWindow(); }));
    press(Qt::Key_Tab); // from Cancel, the default, to the confirming button
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("confirmDeleteButton"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&w] { return w.summaryAlert() && w.summaryAlert()->isActiveWindow(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&w] { return w.summaryAlert() == nullptr; }));
    backTo(w);

    EXPECT_EQ(AppTest::ids(model->items()), (QStringList{"a", "c"}));
    EXPECT_EQ(currentItem(), QStringLiteral("c"));
    EXPECT_TRUE(ringShown());
    press(Qt::Key_Up);
    EXPECT_EQ(currentItem(), QStringLiteral("a"));
}

// The last row goes: the keyboard moves up to the one before it, not to the top.
TEST_F(KeyboardTest, AfterAlwaysIgnoreTheKeyboardStaysBesideTheRowThatWent)
{
    makeModel();
    showWindow();
    scanned({item("a", 3 * GB), item("b", 2 * GB), item("c", GB)});
    const struct {
        const char* on;
        const char* then; // where the keyboard is after the row goes
    } cases[] = {{"b", "c"}, {"c", "a"}};
    for (const auto& c : cases) {
        keyTo(QString::fromLatin1(c.on));
        press(Qt::Key_F10, Qt::ShiftModifier); // in place of the menu key, which not every keyboard has
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << c.on;
        menu->actions().last()->trigger(); // Always ignore
        menu->close();
        settle();
        EXPECT_EQ(currentItem(), QString::fromLatin1(c.then)) << c.on;
        EXPECT_TRUE(ringShown()) << c.on;
    }
}

// Quick Look, opened from the row's menu and closed with Space, hands the
// keyboard back to the row with its ring.
TEST_F(KeyboardTest, ClosingThePreviewLeavesTheRingOnTheRow)
{
    makeModel();
    MainWindow& w = showWindow();
    const QString notes = home("notes.txt");
    TestSupport::writeText(notes, "notes\n");
    CleanItem withFile = item("a", GB);
    withFile.urls = {notes};
    scanned({withFile, item("b", GB)});
    keyTo(QStringLiteral("a"));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), view()->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(view(), &menuKey);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* quickLook = menu->actions().at(1);
    ASSERT_EQ(quickLook->text(), QStringLiteral("Quick Look"));
    menu->close();
    quickLook->trigger();
    auto* preview = namedChild<PreviewWindow>(w, QStringLiteral("previewWindow"));
    ASSERT_TRUE(waitFor([preview] { return preview->isActiveWindow(); }));
    preview->waitForReadingForTesting();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : preview, Qt::Key_Space);
    ASSERT_FALSE(preview->isVisible());
    backTo(w);
    EXPECT_EQ(currentItem(), QStringLiteral("a"));
    EXPECT_TRUE(ringShown());
}

// Escape clears the search, and a second one leaves the field for the results.
TEST_F(KeyboardTest, EscapeClearsTheSearchThenLeavesTheField)
{
    makeModel();
    showWindow();
    scanned({item("alpha", GB), item("beta", GB)});
    auto* field = part<QLineEdit>(QStringLiteral("searchField"));
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("alp"));
    ASSERT_EQ(model->searchText(), QStringLiteral("alp"));
    ASSERT_EQ(model->visibleItems().size(), 1);

    press(Qt::Key_Escape);
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(field->hasFocus());
    press(Qt::Key_Escape);
    EXPECT_TRUE(ringShown());
}

}

