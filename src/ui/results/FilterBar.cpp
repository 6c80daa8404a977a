/*
 * Builds the filter bar and keeps each of its controls in step with AppModel. A user's change goes
 * straight into the model (setSearchText, setMinAgeDays, setSortOrder, selectVisible). The model's
 * change signals then call the show* methods, which read the model's fields back into the
 * controls. The constructor calls every show* once, so the bar matches the model from the start.
 * The search field's two symbols are tinted from the palette and drawn again when it changes, and
 * an event filter on the field handles Escape.
 */
#include "FilterBar.h"

#include "app/AppModel.h"
#include "model/L10n.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbol.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int searchMaxWidth = 320;
constexpr int searchMinWidth = 180;
constexpr int searchPadY = 4;

// A label and its pop-up menu, as one picker.
QWidget* picker(const QString& label, QComboBox* menu, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* text = new QLabel(label, box);
    text->setBuddy(menu);
    menu->setParent(box);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setAccessibleName(label);
    layout->addWidget(text);
    layout->addWidget(menu);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

}

const QList<int>& FilterBar::ageChoices()
{
    // 0 means no minimum. showAge finds the menu row by position in this list, so the menu items
    // must be added in this same order.
    static const QList<int> days{0, 30, 90, 180, 365, 730};
    return days;
}

QString FilterBar::ageLabel(int days)
{
    switch (days) {
    case 0: return L10n::text(QStringLiteral("Qualsiasi data"), QStringLiteral("Any date"));
    case 30: return L10n::text(QStringLiteral("1 mese"), QStringLiteral("1 month"));
    case 90: return L10n::text(QStringLiteral("3 mesi"), QStringLiteral("3 months"));
    case 180: return L10n::text(QStringLiteral("6 mesi"), QStringLiteral("6 months"));
    case 365: return L10n::text(QStringLiteral("1 anno"), QStringLiteral("1 year"));
    case 730: return L10n::text(QStringLiteral("2 anni"), QStringLiteral("2 years"));
    // A day count not offered gets an empty label.
    default: return {};
    }
}

FilterBar::FilterBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    Accessibility::install();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(makeSearchField(), 1);
    layout->addWidget(makeAgePicker());
    layout->addWidget(makeSortPicker());
    layout->addStretch(0); // the search field grows first, up to its widest
    layout->addWidget(makeVisibleCount());
    layout->addWidget(makeSelectVisible());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Search and age both change what is filtered, so each one also updates the count and the
    // button. Sorting leaves the count as it is, so it does not.
    connect(&model, &AppModel::searchTextChanged, this, [this] {
        showSearchText();
        showFilterState();
    });
    connect(&model, &AppModel::minAgeDaysChanged, this, [this] {
        showAge();
        showFilterState();
    });
    connect(&model, &AppModel::sortOrderChanged, this, &FilterBar::showSort);
    connect(&model, &AppModel::itemsChanged, this, &FilterBar::showFilterState);

    // Runs after the make* calls, since it needs search_, magnifier_ and clear_.
    tintSymbols();
    showSearchText();
    showAge();
    showSort();
    showFilterState();
}

// The line edit's own field, with the magnifier before the text and a clear
// action after it while there is text to clear.
QWidget* FilterBar::makeSearchField()
{
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(L10n::text(QStringLiteral("Cerca per nome o percorso"),
                                          QStringLiteral("Search by name or path")));
    search_->setAccessibleName(search_->placeholderText());
    // Added without an icon; tintSymbols sets both icons once the field exists.
    magnifier_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The field shows it as a button: a reader names it for what the field does.
    for (QObject* shown : magnifier_->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown))
            button->setAccessibleName(L10n::text(QStringLiteral("Cerca"), QStringLiteral("Search")));
    clear_ = search_->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setText(L10n::text(QStringLiteral("Cancella la ricerca"), QStringLiteral("Clear search")));
    // Room around the text: the field stands a little taller than the menus
    // beside it.
    search_->setTextMargins(0, searchPadY, 0, searchPadY);
    search_->setMaximumWidth(searchMaxWidth);
    search_->setMinimumWidth(searchMinWidth);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited fires only for the user's typing, not for setText, so showSearchText writing the
    // model's text back does not loop into the model again.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearchText(text); });
    // Clearing goes through the model; its signal then empties the field and hides this action
    // through showSearchText.
    connect(clear_, &QAction::triggered, this, [this] { model_.setSearchText(QString()); });
    search_->installEventFilter(this);
    return search_;
}

QWidget* FilterBar::makeAgePicker()
{
    // Made without a parent; picker() gives it one.
    age_ = new QComboBox;
    age_->setObjectName(QStringLiteral("ageMenu"));
    for (int days : ageChoices())
        age_->addItem(ageLabel(days), days);
    QWidget* box = picker(L10n::text(QStringLiteral("Non toccati da"), QStringLiteral("Untouched for")), age_, this);
    box->setToolTip(L10n::text(QStringLiteral("Mostra solo ciò che non è stato modificato o usato da almeno questo tempo"),
                                  QStringLiteral("Show only what was not modified or used for at least this long")));
    // activated fires only on a user's choice, not on setCurrentIndex, so showAge does not write
    // back to the model.
    connect(age_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            model_.setMinAgeDays(age_->itemData(index).toInt());
    });
    return box;
}

QWidget* FilterBar::makeSortPicker()
{
    sort_ = new QComboBox;
    sort_->setObjectName(QStringLiteral("sortMenu"));
    for (SortOrder order : SortOrderInfo::allCases())
        sort_->addItem(SortOrderInfo::label(order), SortOrderInfo::rawValue(order));
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        // A stored value that fromRawValue does not know leaves the sort order as it is.
        if (const auto order = SortOrderInfo::fromRawValue(sort_->itemData(index).toString()))
            model_.setSortOrder(*order);
    });
    return picker(L10n::text(QStringLiteral("Ordina per"), QStringLiteral("Sort by")), sort_, this);
}

// How many items remain while filtering.
QWidget* FilterBar::makeVisibleCount()
{
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("visibleCount"));
    count_->setTextFormat(Qt::PlainText);
    TextStyles::setTone(count_, TextStyles::Tone::secondary);
    return count_;
}

QWidget* FilterBar::makeSelectVisible()
{
    selectVisible_ = new StandardButton(L10n::text(QStringLiteral("Seleziona i visibili"), QStringLiteral("Select visible")), this);
    selectVisible_->setObjectName(QStringLiteral("selectVisibleButton"));
    connect(selectVisible_, &QPushButton::clicked, this, [this] { model_.selectVisible(); });
    return selectVisible_;
}

void FilterBar::showSearchText()
{
    const QString& text = model_.searchText();
    // The text is set only when it differs, so when the model's text came from this field, its
    // cursor is left where it is.
    if (search_->text() != text)
        search_->setText(text);
    // Any character counts, blanks included.
    clear_->setVisible(!text.isEmpty());
}

void FilterBar::showAge()
{
    // An age not in ageChoices gives index −1, which leaves the menu with no row chosen; showSort
    // does the same for an unknown order.
    age_->setCurrentIndex(int(ageChoices().indexOf(model_.minAgeDays())));
}

void FilterBar::showSort()
{
    sort_->setCurrentIndex(int(SortOrderInfo::allCases().indexOf(model_.sortOrder())));
}

void FilterBar::showFilterState()
{
    const bool filtering = model_.isFiltering();
    // With 12 of 340 items left the label reads "12 of 340". Outside filtering the old text stays,
    // but the label is hidden.
    if (filtering) {
        count_->setText(QString::number(model_.visibleItems().size())
                       + L10n::text(QStringLiteral(" di "), QStringLiteral(" of "))
                       + QString::number(model_.items().size()));
    }
    count_->setVisible(filtering);
    selectVisible_->setVisible(filtering);
}

// The field's symbols in the secondary tone, at the size the line edit
// draws its actions; drawn anew when the palette changes (light or dark).
void FilterBar::tintSymbols()
{
    const QColor tone = TextStyles::secondary(palette());
    const int side = search_->style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, search_);
    magnifier_->setIcon(TintedSymbol::pixmap(QStringLiteral("magnifyingglass"), side, tone, devicePixelRatioF()));
    clear_->setIcon(TintedSymbol::pixmap(QStringLiteral("xmark.circle.fill"), side, tone, devicePixelRatioF()));
}

void FilterBar::changeEvent(QEvent* event)
{
    // search_ is null until makeSearchField has run, so a palette change that comes earlier is
    // skipped.
    if (event->type() == QEvent::PaletteChange && search_)
        tintSymbols();
    QWidget::changeEvent(event);
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Escape counts; with modifiers the key goes on to the field as usual.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (search_->text().isEmpty())
                emit searchLeft();
            else
                model_.setSearchText(QString());
            // Consumed in both cases, so the key goes no further than the filter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
