// What a screen reader reads of every window, through the interfaces Qt hands
// to assistive tools: every control named, the results' rows and groups with
// their states, combo boxes named by their labels, windows as frames or
// dialogs, one focused object, and no invisible marks in what is read.
#include "MainWindowTestSupport.h"
#include "model/FormatBytes.h"
#include "ui/help/GuideView.h"
#include "ui/main/HeaderView.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/results/ResultsView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMetaEnum>
#include <QPushButton>
#include <QSet>

namespace {

using AppTest::GB;
using AppTest::item;
using AppTest::waitFor;

QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Roles a user works or reads as one thing: each needs a name of its own.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ListItem:
    case QAccessible::ColumnHeader:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::MenuItem: return true;
    default: return false;
    }
}

bool holdsMarks(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(),
                       [](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Format; });
}

// One reading of the tree of every window shown, as a screen reader reads it
// at one moment, with what it found wrong.
class AccessibleTree {
public:
    AccessibleTree()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
                readWindow(window);
        if (focused_.size() > 1)
            problems_ << QStringLiteral("more than one focused object: ") + focused_.join(QStringLiteral(" | "));
    }

    const QStringList& problems() const { return problems_; }
    const QStringList& focused() const { return focused_; }
    // The names of every object of the role that shows.
    QStringList named(QAccessible::Role role) const { return byRole_.value(role); }

private:
    void readWindow(QWidget* window)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
        if (!iface) {
            problems_ << QStringLiteral("no interface for the window ") + window->windowTitle();
            return;
        }
        const QAccessible::Role role = iface->role();
        if (role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
            problems_ << QStringLiteral("window \"%1\" reads as %2").arg(window->windowTitle(), roleName(role));
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems_ << QStringLiteral("window without a name: ") + roleName(role);
        read(iface, roleName(role), 0);
    }

    void read(QAccessibleInterface* iface, const QString& path, int depth)
    {
        if (!iface || !iface->isValid() || depth > 60 || seen_.contains(iface))
            return;
        seen_.insert(iface);
        const QAccessible::State state = iface->state();
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name);
        byRole_[role].append(name);
        if (state.invisible)
            return;
        const QString here = path + QStringLiteral(" > ") + roleName(role) + QStringLiteral(" \"") + name + '"';

        if (isControl(role) && name.trimmed().isEmpty())
            problems_ << QStringLiteral("no name: ") + here;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            if (holdsMarks(iface->text(kind)))
                problems_ << QStringLiteral("invisible marks in text %1: %2").arg(int(kind)).arg(here);
        if (role == QAccessible::ComboBox && name == iface->text(QAccessible::Value))
            problems_ << QStringLiteral("combo box named by its value: ") + here;
        if (state.focused) {
            // A list and the row it shows focused, as a reader hears them, are one focus.
            if (!focused_.isEmpty() && focusedObject_ == iface->parent())
                focused_.removeLast();
            focused_ << here;
            focusedObject_ = iface;
            if (name.trimmed().isEmpty())
                problems_ << QStringLiteral("the focus is on an object without a name: ") + here;
        }
        if (auto* view = qobject_cast<QListView*>(iface->object()))
            readRows(iface, view, here);

        for (int i = 0; i < iface->childCount(); ++i)
            read(iface->child(i), here, depth + 1);
    }

    // A row that can be ticked must say so, with the state, and as a check box
    // (itself or its box), since the state does not reach readers over AT-SPI.
    static bool saysItCanBeTicked(QAccessibleInterface* cell)
    {
        if (!cell->state().checkable)
            return false;
        if (cell->role() == QAccessible::CheckBox)
            return true;
        for (int i = 0; i < cell->childCount(); ++i)
            if (QAccessibleInterface* box = cell->child(i); box && box->role() == QAccessible::CheckBox)
                return true;
        return false;
    }

    void readRows(QAccessibleInterface* list, QListView* view, const QString& here)
    {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (!(model->flags(model->index(row, 0)) & Qt::ItemIsUserCheckable))
                continue;
            QAccessibleInterface* cell = list->child(row);
            if (!cell || (!cell->state().invisible && !saysItCanBeTicked(cell)))
                problems_ << QStringLiteral("row %1 can be ticked but does not say so: %2 > %3")
                                 .arg(row)
                                 .arg(here, cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)"));
        }
    }

    QStringList problems_;
    QStringList focused_;
    QAccessibleInterface* focusedObject_ = nullptr; // the last one found
    QHash<QAccessible::Role, QStringList> byRole_;
    QSet<QAccessibleInterface*> seen_;
};

// Every window of the application in the states that show the most, read in
// one language.
class AccessibilityTest : public MainWindowTest {
protected:
    void expectReadable(const char* moment)
    {
        settle();
        const AccessibleTree tree;
        EXPECT_TRUE(tree.problems().isEmpty()) << moment << ":\n" << tree.problems().join('\n').toStdString();
    }

    // Findings in three categories, two of them with items of their own,
    // and the warning with its Grant button.
    void scanManyKinds()
    {
        fakes.fullDiskAccess = false;
        model->completeOnboarding();
        const QString notes = home("notes.txt");
        TestSupport::writeText(notes, "notes\n");
        CleanItem withFile = item(QStringLiteral("notes"), 3 * GB, Category::appCaches);
        withFile.urls = {notes};
        const QList<CleanItem> items{withFile, item(QStringLiteral("b"), 2 * GB, Category::appCaches),
                                     item(QStringLiteral("c"), GB, Category::devCaches),
                                     item(QStringLiteral("d"), GB, Category::devCaches, Safety::review),
                                     item(QStringLiteral("e"), GB, Category::logs)};
        fakes.scan = [items](const ScanOptions&, const Scanner::Report&) {
            return ScanResult{items,
                              {QStringLiteral("Some folders need Full Disk Access: grant it to see everything.")},
                              true};
        };
        model->startScan();
        ASSERT_TRUE(AppTest::waitIdle(*model));
    }

    void readEveryWindow()
    {
        makeModel();
        MainWindow& w = showWindow();
        expectReadable("welcome");

        scanManyKinds();
        model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, {}, {}});
        model->setSelected(model->items().at(2), true); // the developer caches partly ticked
        model->toggleCollapsed(Category::logs);
        auto* view = part<ResultsView>(QStringLiteral("resultsView"));
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0));
        expectReadable("results, the list focused");
        // The keyboard moves on from the list: the row it was on stays current.
        part(QStringLiteral("moveToTrashBox"))->setFocus(Qt::TabFocusReason);
        expectReadable("results, the focus beside the list");

        model->setTab(AppModel::Tab::map);
        ASSERT_TRUE(waitFor([this] { return !model->diskMap().loading() && !model->diskMap().nodes().isEmpty(); }));
        expectReadable("disk map");
        model->setTab(AppModel::Tab::clean);

        model->ignore(model->items().at(1));
        model->setProjectRoots({home("Projects")});
        w.setShowSettings(true);
        ASSERT_TRUE(waitFor([&w] { return w.settingsSheet() && w.settingsSheet()->isVisible(); }));
        expectReadable("settings");
        w.settingsSheet()->reject();
        ASSERT_TRUE(waitFor([&w] { return !w.settingsSheet(); }));

        model->setShowOnboarding(true);
        ASSERT_TRUE(waitFor([&w] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }));
        expectReadable("onboarding");
        w.onboardingSheet()->reject();
        ASSERT_TRUE(waitFor([&w] { return !w.onboardingSheet(); }));

        model->setHistory({HistoryEntry{QUuid::createUuid(), fakes.now, GB, 3, Disposal::toTrash, 0},
                           HistoryEntry{QUuid::createUuid(), fakes.now, 2 * GB, 1, Disposal::permanently, 0}});
        model->setShowHistory(true);
        ASSERT_TRUE(waitFor([&w] { return w.historySheet() && w.historySheet()->isVisible(); }));
        expectReadable("history");
        const QStringList columns = L10n::isItalian()
                                        ? QStringList{"Data", "Elementi", "Cestino", "Dimensione"}
                                        : QStringList{"Date", "Items", "Trash", "Size"};
        EXPECT_EQ(AccessibleTree().named(QAccessible::ColumnHeader).join(','), columns.join(',')) << "history";
        w.historySheet()->reject();
        ASSERT_TRUE(waitFor([&w] { return !w.historySheet(); }));

        auto* preview = part<PreviewWindow>(QStringLiteral("previewWindow"));
        preview->showFile(home("notes.txt"));
        preview->waitForReadingForTesting();
        ASSERT_TRUE(waitFor([preview] { return preview->isVisible(); }));
        expectReadable("quick look");
        preview->showFile(std::nullopt);

        {
            GuideView guide;
            guide.show();
            expectReadable("help");
        }

        fakes.deleteItems = [](const QList<CleanItem>& items, Disposal, const QStringList&, const Deleter::Progress&) {
            Deleter::Outcome outcome;
            for (const CleanItem& done : items)
                outcome.errors.append(done.name + QStringLiteral(": Permission denied"));
            return outcome;
        };
        model->requestDelete();
        ASSERT_TRUE(waitFor([&w] { return w.deleteConfirmation() && w.deleteConfirmation()->isVisible(); }));
        expectReadable("delete confirmation");
        w.deleteConfirmation()->reject();
        ASSERT_TRUE(waitFor([&w] { return !w.deleteConfirmation(); }));
        model->performDelete();
        ASSERT_TRUE(waitFor([&w] { return w.summaryAlert() && w.summaryAlert()->isVisible(); }));
        expectReadable("summary");
    }
};

// What a reader hears of a row of the results and of its category's header
// as the keyboard ticks, clears and folds them.
TEST_F(AccessibilityTest, RowsAndHeadersSayTheirStatesAsTheyChange)
{
    makeModel();
    showWindow();
    scanned({item(QStringLiteral("a"), 2 * GB), item(QStringLiteral("b"), GB),
             item(QStringLiteral("c"), GB, Category::devCaches)});
    auto* view = part<ResultsView>(QStringLiteral("resultsView"));
    auto* rows = qobject_cast<ResultsModel*>(view->model());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    const int headerRow = rows->rowOfHeader(Category::appCaches);
    QAccessibleInterface* header = list->child(headerRow);
    QAccessibleInterface* a = list->child(rows->rowOfItem(QStringLiteral("a")));
    ASSERT_TRUE(header && a);
    ASSERT_EQ(header->childCount(), 1);
    QAccessibleInterface* box = header->child(0);

    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), "a, " + formatBytes(2 * GB) + ", Regenerable");
    EXPECT_EQ(header->text(QAccessible::Name), "App caches, 2 · " + formatBytes(3 * GB));
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_EQ(box->text(QAccessible::Name), "App caches");

    struct Reading {
        bool checked, mixed;
        bool operator==(const Reading&) const = default;
    };
    const auto ticks = [](QAccessibleInterface* iface) {
        const QAccessible::State state = iface->state();
        EXPECT_TRUE(state.checkable);
        return Reading{bool(state.checked), bool(state.checkStateMixed)};
    };
    EXPECT_EQ(ticks(a), (Reading{false, false}));
    EXPECT_EQ(ticks(header), (Reading{false, false}));

    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(rows->index(rows->rowOfItem(QStringLiteral("a"))));
    EXPECT_TRUE(a->state().focused);
    press(Qt::Key_Space);
    EXPECT_EQ(ticks(a), (Reading{true, false}));
    EXPECT_EQ(ticks(header), (Reading{false, true})); // partly ticked
    EXPECT_EQ(ticks(box), (Reading{false, true}));
    press(Qt::Key_Space);
    EXPECT_EQ(ticks(a), (Reading{false, false}));
    EXPECT_EQ(ticks(header), (Reading{false, false}));
    // The header's own box ticks the whole category.
    QAccessibleActionInterface* boxActions = box->actionInterface();
    ASSERT_NE(boxActions, nullptr);
    boxActions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ticks(header), (Reading{true, false}));
    EXPECT_EQ(ticks(a), (Reading{true, false}));

    const auto folding = [](QAccessibleInterface* iface) {
        const QAccessible::State state = iface->state();
        EXPECT_TRUE(state.expandable);
        return std::pair{bool(state.expanded), bool(state.collapsed)};
    };
    EXPECT_EQ(folding(header), std::pair(true, false));
    view->setCurrentIndex(rows->index(headerRow));
    press(Qt::Key_Return);
    EXPECT_EQ(folding(header), std::pair(false, true));
    EXPECT_TRUE(header->state().focused);
    press(Qt::Key_Return);
    EXPECT_EQ(folding(header), std::pair(true, false));

    // The row the keyboard left stays current, but only the control that has
    // the keyboard says it is focused.
    part(QStringLiteral("moveToTrashBox"))->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(header->state().focused);
}

// At launch the keyboard is on the welcome pane's Scan button with its ring;
// a scan started by Ctrl+R carries it to the progress, named by its message,
// then to the search field of the results.
TEST_F(AccessibilityTest, TheKeyboardStartsOnTheScanButtonAndFollowsTheScan)
{
    makeModel();
    MainWindow& w = showWindow();
    EXPECT_EQ(QApplication::focusWidget(), part(QStringLiteral("welcomeScanButton")));
    EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange)); // its ring shows

    QList<CleanItem> found{item(QStringLiteral("a"), GB)};
    fakes.scan = [this, &found](const ScanOptions&, const Scanner::Report& report) {
        report(QStringLiteral("Measuring…"), std::nullopt);
        gate.wait();
        return ScanResult{found, {}, false};
    };
    // The keyboard goes straight to the progress: a reader names each
    // control it passes on the way.
    QList<QWidget*> passed;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QApplication::focusChanged, [&passed](QWidget*, QWidget* now) {
            if (now)
                passed << now;
        });
    pressSequence(HeaderView::scanShortcut());
    ASSERT_TRUE(gate.arrivedInTime());
    ASSERT_TRUE(waitFor([this] { return model->progressMessage() == QStringLiteral("Measuring…"); }));
    QObject::disconnect(watch);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(passed, QList<QWidget*>{QApplication::focusWidget()});
    // The name follows the message at a reader's pace, not at once.
    EXPECT_TRUE(waitFor([] {
        return QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name)
               == QStringLiteral("Measuring…");
    }));
    finishHeldWork();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), part(QStringLiteral("searchField")));
    EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));

    // Again from the list: the keyboard comes back to the list; a scan that
    // finds nothing leaves it on what the pane says.
    auto* view = part<ResultsView>(QStringLiteral("resultsView"));
    view->setFocus(Qt::TabFocusReason);
    scanned({item(QStringLiteral("b"), GB)});
    settle();
    EXPECT_EQ(QApplication::focusWidget(), view);
    scanned({});
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
              QStringLiteral("Nothing to clean"));
}

TEST_F(AccessibilityTest, EveryWindowReadsWholeInEnglish)
{
    readEveryWindow();
}

TEST_F(AccessibilityTest, EveryWindowReadsWholeInItalian)
{
    L10n::setItalianForTesting(true);
    readEveryWindow();
}

}
