// The filter bar over a real application model: every keystroke filters at
// once, the visible count and "Select visible" show only while a filter is
// in force, and the menus read and write the model.
#include "ResultsTestSupport.h"
#include "ui/kit/TextStyles.h"
#include "ui/results/FilterBar.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using AppTest::item;

namespace {

class FilterBarTest : public ResultsTest {
protected:
    FilterBarTest()
    {
        const QDateTime old = fakes.now.addDays(-400);
        scan({item(QStringLiteral("npm cache"), 9'000'000, Category::devCaches, Safety::regenerable, old),
              item(QStringLiteral("Gradle cache"), 8'000'000, Category::devCaches),
              item(QStringLiteral("crash.log"), 7'000'000, Category::logs, Safety::regenerable, old),
              item(QStringLiteral("movie.mov"), 6'000'000, Category::largeFiles, Safety::review),
              item(QStringLiteral("Trash"), 5'000'000, Category::trash, Safety::discarded)});
        bar = std::make_unique<FilterBar>(*model);
        bar->resize(1000, 50);
        bar->show();
        QCoreApplication::processEvents();
    }

    // The bar's one child of type T named `name`.
    template <typename T>
    T* part(const QString& name) const
    {
        return namedChild<T>(*bar, name);
    }

    // What the bar shows to the right: the count (when shown) and whether "Select visible" is there.
    QString count() const
    {
        const auto* shown = part<QLabel>("visibleCount");
        return shown->isVisible() ? shown->text() : QString();
    }
    bool selectVisibleShown() const { return part<QPushButton>("selectVisibleButton")->isVisible(); }
    // The search field's button for its clear action, as it is seen and clicked.
    QToolButton* clearButton() const
    {
        for (QObject* shown : part<QAction>("clearSearch")->associatedObjects()) {
            if (auto* button = qobject_cast<QToolButton*>(shown))
                return button;
        }
        return nullptr;
    }

    std::unique_ptr<FilterBar> bar;
};

TEST_F(FilterBarTest, TheCountAndSelectVisibleShowOnlyWhileAFilterIsInForce)
{
    struct Case {
        QString search;
        int minAgeDays;
        bool clearShown;
        QString count; // empty: not shown
    };
    const QList<Case> cases{
        {QString(), 0, false, QString()},
        {QStringLiteral("   "), 0, true, QString()},
        {QStringLiteral("cache"), 0, true, QStringLiteral("2 of 5")},
        {QStringLiteral(" CACHE "), 0, true, QStringLiteral("2 of 5")},
        {QString(), 365, false, QStringLiteral("2 of 5")},
        {QStringLiteral("zzz"), 0, true, QStringLiteral("0 of 5")},
    };
    for (const Case& c : cases) {
        model->setSearchText(c.search);
        model->setMinAgeDays(c.minAgeDays);
        const std::string label = c.search.toStdString() + " / " + std::to_string(c.minAgeDays);
        EXPECT_EQ(part<QLineEdit>("searchField")->text(), c.search) << label;
        ASSERT_NE(clearButton(), nullptr);
        EXPECT_EQ(clearButton()->isVisible(), c.clearShown) << label;
        EXPECT_EQ(count(), c.count) << label;
        EXPECT_EQ(selectVisibleShown(), !c.count.isEmpty()) << label;
    }
}

TEST_F(FilterBarTest, EveryKeystrokeFiltersTheListAtOnce)
{
    ResultsList list(*model);
    QTest::keyClicks(part<QLineEdit>("searchField"), QStringLiteral("cra"));
    // No event loop has run: the model and the list's rows already follow.
    EXPECT_EQ(model->searchText(), QStringLiteral("cra"));
    EXPECT_EQ(count(), QStringLiteral("1 of 5"));
    EXPECT_GE(rowsOf(list)->rowOfItem(QStringLiteral("crash.log")), 0);
    EXPECT_EQ(rowsOf(list)->rowOfItem(QStringLiteral("npm cache")), -1);
    QTest::keyClick(part<QLineEdit>("searchField"), Qt::Key_Backspace);
    EXPECT_EQ(model->searchText(), QStringLiteral("cr"));

    QTest::mouseClick(clearButton(), Qt::LeftButton);
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_EQ(part<QLineEdit>("searchField")->text(), QString());
    EXPECT_FALSE(clearButton()->isVisible());
    EXPECT_EQ(count(), QString());
}

// The list's groups and the bar's count are made from one pass over the
// items, and a keystroke that changes nothing they show makes none.
TEST_F(FilterBarTest, AKeystrokeFiltersTheItemsOnceForTheListAndTheCount)
{
    ResultsList list(*model);
    list.show();
    auto* field = part<QLineEdit>("searchField");
    const auto passesOf = [&](const std::function<void()>& keystroke) {
        const quint64 before = model->filterPasses();
        keystroke();
        QCoreApplication::processEvents();
        return model->filterPasses() - before;
    };
    for (const QString& letter : {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("C")})
        EXPECT_EQ(passesOf([&] { QTest::keyClicks(field, letter); }), 1U) << letter.toStdString();
    EXPECT_EQ(count(), QStringLiteral("2 of 5"));
    EXPECT_EQ(passesOf([&] { QTest::keyClick(field, Qt::Key_Backspace); }), 1U);
    model->setMinAgeDays(365);
    EXPECT_EQ(passesOf([&] { QTest::keyClick(field, Qt::Key_Backspace); }), 1U);
    EXPECT_EQ(count(), QStringLiteral("2 of 5"));
    EXPECT_EQ(passesOf([&] { QTest::keyClick(field, Qt::Key_Space); }), 0U); // "c " searches what "c" did
    EXPECT_EQ(rowsOf(list)->groups().size(), 2);
}

TEST_F(FilterBarTest, SelectVisibleTicksWhatTheFiltersLeave)
{
    model->setSelected(model->items()[3], true); // hidden by the search below: stays ticked
    model->setSearchText(QStringLiteral("cache"));
    QTest::mouseClick(part<QPushButton>("selectVisibleButton"), Qt::LeftButton);
    EXPECT_EQ(AppTest::sorted(model->selection()), (QStringList{"Gradle cache", "movie.mov", "npm cache"}));
}

TEST_F(FilterBarTest, TheMenusOfferTheirChoicesInOrderAndWriteTheModel)
{
    auto* age = part<QComboBox>("ageMenu");
    auto* sort = part<QComboBox>("sortMenu");
    QStringList ages;
    for (int i = 0; i < age->count(); ++i)
        ages.append(age->itemText(i));
    EXPECT_EQ(ages, (QStringList{"Any date", "1 month", "3 months", "6 months", "1 year", "2 years"}));
    EXPECT_EQ(age->parentWidget()->toolTip(),
              QStringLiteral("Show only what was not modified or used for at least this long"));
    QStringList sorts;
    for (int i = 0; i < sort->count(); ++i)
        sorts.append(sort->itemText(i));
    EXPECT_EQ(sorts, (QStringList{"Size", "Name", "Date"}));

    age->setCurrentIndex(2);
    emit age->activated(2);
    EXPECT_EQ(model->minAgeDays(), 90);
    sort->setCurrentIndex(1);
    emit sort->activated(1);
    EXPECT_EQ(model->sortOrder(), SortOrder::name);

    // And show what the model holds.
    model->setMinAgeDays(730);
    model->setSortOrder(SortOrder::date);
    EXPECT_EQ(age->currentText(), QStringLiteral("2 years"));
    EXPECT_EQ(sort->currentText(), QStringLiteral("Date"));
}

TEST_F(FilterBarTest, TheCountUsesTheItalianJoiner)
{
    L10n::setItalianForTesting(true);
    model->setSearchText(QStringLiteral("cache"));
    EXPECT_EQ(count(), QStringLiteral("2 di 5"));
}

// The field's magnifier and clear symbols are drawn in the secondary tone of
// the text colour, and drawn again when the palette changes.
TEST_F(FilterBarTest, TheFieldsSymbolsAreInTheSecondaryToneAndFollowThePalette)
{
    const QList<QAction*> symbols = part<QLineEdit>("searchField")->actions();
    ASSERT_EQ(symbols.size(), 2);
    auto inTone = [](const QIcon& icon, const QColor& tone) {
        const QImage image = icon.pixmap(16, 16).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 100)
                    continue;
                ++inked;
                if (std::abs(pixel.red() - tone.red()) > 3 || std::abs(pixel.blue() - tone.blue()) > 3
                    || pixel.alpha() > tone.alpha() + 1)
                    return false;
            }
        }
        return inked > 0;
    };
    for (QAction* symbol : symbols)
        EXPECT_TRUE(inTone(symbol->icon(), TextStyles::secondary(bar->palette())));
    QPalette dark = bar->palette();
    dark.setColor(QPalette::WindowText, QColor(0xEC, 0xEC, 0xEE));
    dark.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2D));
    bar->setPalette(dark);
    for (QAction* symbol : symbols)
        EXPECT_TRUE(inTone(symbol->icon(), TextStyles::secondary(dark)));
}

}
