#include "FilterBar.h"

#include "app/AppModel.h"
#include "model/L10n.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int searchMaxWidth = 320;
constexpr int searchMinWidth = 180;
constexpr int glyphSide = 14;

// The rounded, faintly shaded field behind the search row.
class SearchBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(0.1f * 0.6f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

// A symbol in the secondary tone.
QPixmap dimmedGlyph(const QString& symbol, double opacity)
{
    const QPixmap glyph = Symbols::icon(symbol).pixmap(glyphSide, glyphSide);
    QPixmap dimmed(glyph.size());
    dimmed.setDevicePixelRatio(glyph.devicePixelRatio());
    dimmed.fill(Qt::transparent);
    QPainter painter(&dimmed);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, glyph);
    return dimmed;
}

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
    default: return {};
    }
}

FilterBar::FilterBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    // The search row.
    searchBox_ = new SearchBox(this);
    glass_ = new QLabel(searchBox_);
    glass_->setFixedSize(glyphSide, glyphSide);
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setFrame(false);
    search_->setPlaceholderText(L10n::text(QStringLiteral("Cerca per nome o percorso"),
                                          QStringLiteral("Search by name or path")));
    search_->setAccessibleName(search_->placeholderText());
    clear_ = new QToolButton(searchBox_);
    clear_->setAutoRaise(true);
    clear_->setIconSize(QSize(glyphSide, glyphSide));
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setCursor(Qt::ArrowCursor);
    clear_->setAccessibleName(L10n::text(QStringLiteral("Cancella la ricerca"), QStringLiteral("Clear search")));
    auto* searchRow = new QHBoxLayout(searchBox_);
    searchRow->setContentsMargins(8, 5, 8, 5);
    searchRow->setSpacing(6);
    searchRow->addWidget(glass_);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    searchBox_->setMaximumWidth(searchMaxWidth);
    searchBox_->setMinimumWidth(searchMinWidth);
    searchBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The menus.
    age_ = new QComboBox;
    age_->setObjectName(QStringLiteral("ageMenu"));
    for (int days : ageChoices())
        age_->addItem(ageLabel(days), days);
    QWidget* agePicker = picker(L10n::text(QStringLiteral("Non toccati da"), QStringLiteral("Untouched for")), age_, this);
    agePicker->setToolTip(L10n::text(QStringLiteral("Mostra solo ciò che non è stato modificato o usato da almeno questo tempo"),
                                     QStringLiteral("Show only what was not modified or used for at least this long")));
    sort_ = new QComboBox;
    sort_->setObjectName(QStringLiteral("sortMenu"));
    for (SortOrder order : SortOrderInfo::allCases())
        sort_->addItem(SortOrderInfo::label(order), SortOrderInfo::rawValue(order));
    QWidget* sortPicker = picker(L10n::text(QStringLiteral("Ordina per"), QStringLiteral("Sort by")), sort_, this);

    // What remains while filtering.
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("visibleCount"));
    count_->setTextFormat(Qt::PlainText);
    selectVisible_ = new QPushButton(L10n::text(QStringLiteral("Seleziona i visibili"), QStringLiteral("Select visible")), this);
    selectVisible_->setObjectName(QStringLiteral("selectVisibleButton"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(searchBox_, 1);
    layout->addWidget(agePicker);
    layout->addWidget(sortPicker);
    layout->addStretch(0); // the search field grows first, up to its widest
    layout->addWidget(count_);
    layout->addWidget(selectVisible_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { this->model_.setSearchText(text); });
    connect(clear_, &QToolButton::clicked, this, [this] { this->model_.setSearchText(QString()); });
    connect(age_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            this->model_.setMinAgeDays(age_->itemData(index).toInt());
    });
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        if (const auto order = SortOrderInfo::fromRawValue(sort_->itemData(index).toString()))
            this->model_.setSortOrder(*order);
    });
    connect(selectVisible_, &QPushButton::clicked, this, [this] { this->model_.selectVisible(); });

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

    applyTones();
    showSearchText();
    showAge();
    showSort();
    showFilterState();
}

void FilterBar::showSearchText()
{
    const QString& text = model_.searchText();
    if (search_->text() != text)
        search_->setText(text);
    // Any character counts, blanks included.
    clear_->setVisible(!text.isEmpty());
}

void FilterBar::showAge()
{
    age_->setCurrentIndex(int(ageChoices().indexOf(model_.minAgeDays())));
}

void FilterBar::showSort()
{
    sort_->setCurrentIndex(int(SortOrderInfo::allCases().indexOf(model_.sortOrder())));
}

void FilterBar::showFilterState()
{
    const bool filtering = model_.isFiltering();
    if (filtering) {
        count_->setText(QString::number(model_.visibleItems().size())
                       + L10n::text(QStringLiteral(" di "), QStringLiteral(" of "))
                       + QString::number(model_.items().size()));
    }
    count_->setVisible(filtering);
    selectVisible_->setVisible(filtering);
}

// The secondary tone follows the palette (light or dark).
void FilterBar::applyTones()
{
    QPalette secondary = count_->palette();
    secondary.setColor(QPalette::WindowText, TextStyles::secondary(palette()));
    count_->setPalette(secondary);
    QPalette field = search_->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(field);
    const double opacity = TextStyles::secondary(palette()).alphaF();
    glass_->setPixmap(dimmedGlyph(QStringLiteral("magnifyingglass"), opacity));
    clear_->setIcon(QIcon(dimmedGlyph(QStringLiteral("xmark.circle.fill"), opacity)));
}

void FilterBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && count_)
        applyTones();
    QWidget::changeEvent(event);
}
