/*
 * Shows the model's cleanup history in a modal dialog: a title, the total freed so far, a
 * headerless four-column list or an empty-state label in its place, and Reset and Done buttons.
 * HistoryRowsModel keeps its own copy of the entries and reads them back to front, so the last
 * appended entry is row 0, and it builds texts in data() only when the view asks for them.
 * refresh() runs at construction, on every historyChanged and on each palette change. It reloads
 * the model with the current secondary brush and caption font, refits the count and trash columns
 * over all entries, swaps the list for the empty label when needed and resizes the list within
 * fixed bounds.
 */
#include "HistorySheet.h"

#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/SheetWidgets.h"
#include "ui/kit/TextStyles.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The enum values are both the model's column indexes and the cases switched on in data() and
// headerData(); columnCount stays last so that it equals the number of real columns, 4.
enum Column { dateColumn, countColumn, trashColumn, sizeColumn, columnCount };
constexpr int sizeColumnWidth = 90;
// Reaches the view through the date column's size hint, and refresh() uses it again to size the
// list, so both places always agree on the row height.
constexpr int rowHeight = 26;
// The list's height is clamped between these two bounds: 5 rows give 5 × 26 = 130, which is raised
// to 220; 20 rows give 520, which is capped at 360, and the list then scrolls.
constexpr int listMinimumHeight = 220;
constexpr int listPreferredMaximum = 360;

// Used both by data() and by fitColumns(), so the widths that are measured are those of the texts
// that are shown.
QString countText(qint64 count)
{
    return L10n::count(count, QStringLiteral("elemento"), QStringLiteral("elementi"), QStringLiteral("item"),
                       QStringLiteral("items"));
}

QString trashText()
{
    return L10n::text(QStringLiteral("nel Cestino"), QStringLiteral("to Trash"));
}

// The focused row wears the kit's ring round its whole width, over the
// style's own frame, a pale wash in a translucent edge that a dark palette loses.
class HistoryList final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    // Draws the row normally, then, for the current row while the kit shows a focus ring, paints
    // the ring across the viewport's full width instead of around one cell, with the base colour
    // as the row's background.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeView::drawRow(painter, option, index);
        // Only the row is compared: with all columns showing focus, the column of the current
        // index does not matter.
        if (index.row() == currentIndex().row() && FocusRing::shown(this)) {
            const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
            FocusRing::paint(*painter, option, row, palette().color(QPalette::Base), QColor(), this);
        }
    }
};

}

// The sheet's rows, newest first. A row's texts are made when the list asks
// for them, which it does only for the rows it shows.
class HistoryRowsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset around the swap makes the view drop every cached index. The brush and font are
    // kept because data() hands them out for the foreground and font roles, so a palette change
    // requires a new call.
    void setEntries(QList<HistoryEntry> entries, const QBrush& secondary, const QFont& caption)
    {
        beginResetModel();
        entries_ = std::move(entries);
        secondary_ = secondary;
        caption_ = caption;
        endResetModel();
    }

    // The entry a row shows: the newest, appended last, on top.
    const HistoryEntry& entry(int row) const { return entries_[entries_.size() - 1 - row]; }

    // A flat table: only the invisible root has children, so any valid parent reports none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : Column::columnCount;
    }

    // The list shows no header; a reader names each column all the same. Only
    // readers ask for these names: the hidden header's own texts, which the
    // columns are fitted to, stay as they were.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::AccessibleTextRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case dateColumn: return L10n::text(QStringLiteral("Data"), QStringLiteral("Date"));
        case countColumn: return L10n::text(QStringLiteral("Elementi"), QStringLiteral("Items"));
        case trashColumn: return L10n::text(QStringLiteral("Cestino"), QStringLiteral("Trash"));
        case sizeColumn: return L10n::text(QStringLiteral("Dimensione"), QStringLiteral("Size"));
        default: return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index past the end, such as one kept across a reset, returns an empty value instead
        // of reading outside the list.
        if (!index.isValid() || index.row() >= entries_.size())
            return {};
        const HistoryEntry& shown = entry(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            if (column == dateColumn)
                return HistorySheet::dateText(shown.date);
            if (column == countColumn)
                return countText(shown.count);
            if (column == trashColumn)
                return shown.movedToTrash() ? trashText() : QString();
            // Every column not handled above, which leaves only the size column, shows the
            // formatted byte count.
            return formatBytes(shown.bytes);
        case Qt::ForegroundRole:
            // The count column is always secondary; the trash column is secondary only when it
            // shows text. Date and size keep the view's colour.
            if (column == countColumn || (column == trashColumn && shown.movedToTrash()))
                return secondary_;
            return {};
        case Qt::FontRole:
            return column == trashColumn && shown.movedToTrash() ? QVariant(caption_) : QVariant();
        case Qt::TextAlignmentRole:
            if (column == countColumn || column == sizeColumn)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::SizeHintRole:
            // Only the date column gives a hint; with uniform row heights set in the constructor,
            // this one height serves every row. The width of 1 leaves the width to the stretched
            // date section.
            return column == dateColumn ? QVariant(QSize(1, rowHeight)) : QVariant();
        default:
            return {};
        }
    }

private:
    // Kept in the model's order, oldest first; entry() turns a row number into an index from the
    // back.
    QList<HistoryEntry> entries_;
    QBrush secondary_;
    QFont caption_;
};

// Builds every widget before the first refresh(), which reads all of them. The width is fixed at
// 480 and the height follows the content through adjustSize().
HistorySheet::HistorySheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    using L10n::text;
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text(QStringLiteral("Storico"), QStringLiteral("History")));
    setFixedWidth(480);

    QLabel* title = SheetWidgets::label(text(QStringLiteral("Storico"), QStringLiteral("History")));
    QFont titleFont = TextStyles::title(font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    total_ = SheetWidgets::label(QString());
    total_->setFont(SheetWidgets::headline(font()));

    rows_ = new HistoryRowsModel(this);
    list_ = new HistoryList(this);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(rows_);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setUniformRowHeights(true);
    // Rows cannot be selected; only the current row exists, and it is what carries the keyboard
    // focus ring.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The keyboard's focus frame goes round the whole row, not its date alone.
    list_->setAllColumnsShowFocus(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The style's frame loses its right edge at fractional scales (1.25): the
    // list stands on its own colour, whole at every scale.
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(text(QStringLiteral("Storico"), QStringLiteral("History")));
    QHeaderView* header = list_->header();
    // The date section stretches over whatever the three fixed sections leave free.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(dateColumn, QHeaderView::Stretch);
    // Fitted to every entry's text (see fitColumns), not only to the rows the view would measure.
    header->setSectionResizeMode(countColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(trashColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(sizeColumn, QHeaderView::Fixed);
    // The size section stays at 90 pixels; fitColumns() resizes only the count and trash sections.
    header->resizeSection(sizeColumn, sizeColumnWidth);

    empty_ = SheetWidgets::label(text(QStringLiteral("Ancora nessuna pulizia."), QStringLiteral("No cleanups yet.")),
                                 TextStyles::Tone::secondary);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(120);

    reset_ = SheetWidgets::button(text(QStringLiteral("Azzera"), QStringLiteral("Reset")));
    done_ = SheetWidgets::button(text(QStringLiteral("Fine"), QStringLiteral("Done")));
    done_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(total_);
    layout->addWidget(list_);
    layout->addWidget(empty_);
    layout->addLayout(buttons);

    // Writes an empty history. The sheet learns of the change only through the historyChanged
    // connection below.
    connect(reset_, &QPushButton::clicked, this, [this] { model_.setHistory({}); });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&model_, &AppModel::historyChanged, this, &HistorySheet::refresh);
    refresh();
    done_->setFocus();
}

HistorySheet::~HistorySheet() = default;

// Converts to local time, then appends a 24-hour HH:mm time in Italian or a 12-hour time with
// AM/PM otherwise, joined by ", " or " at ", for example the medium date followed by " at 3:05
// PM".
QString HistorySheet::dateText(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const QString time = L10n::locale().toString(local.time(), L10n::isItalian() ? QStringLiteral("HH:mm")
                                                                                 : QStringLiteral("h:mm AP"));
    return Names::mediumDate(local) + L10n::text(QStringLiteral(", "), QStringLiteral(" at ")) + time;
}

void HistorySheet::refresh()
{
    using L10n::text;
    // Passing this list to setEntries(), which takes its argument by value, gives the model its
    // own copy.
    const QList<HistoryEntry>& history = model_.history();
    total_->setText(text(QStringLiteral("Spazio liberato finora: "), QStringLiteral("Space freed so far: "))
                    + formatBytes(model_.freedSoFar()));
    // Brush and font are taken from the current palette and font, which is why changeEvent() calls
    // refresh() again after a palette change.
    rows_->setEntries(history, QBrush(TextStyles::secondary(palette())), TextStyles::caption(font()));
    fitColumns();

    const bool isEmpty = history.isEmpty();
    list_->setVisible(!isEmpty);
    empty_->setVisible(isEmpty);
    reset_->setVisible(!isEmpty);
    // The frame shape is NoFrame, so this adds 0 here; it keeps the height right should a frame
    // come back.
    const int frame = 2 * list_->frameWidth();
    list_->setFixedHeight(std::clamp(int(history.size()) * rowHeight + frame, listMinimumHeight, listPreferredMaximum));
    // The dialog grows or shrinks with the swap between list and empty label and with the list's
    // new height.
    adjustSize();
}

void HistorySheet::fitColumns()
{
    // As wide as the widest text of the column among all entries, measured
    // once per distinct count: a view measures only the rows near those it shows.
    list_->ensurePolished();
    const QFontMetrics metrics(list_->font());
    QHash<qint64, int> rowOfCount;
    int trashRow = -1;
    // Keeps the first row for each distinct count and the first row moved to the Trash; every
    // Trash row shows the same text, so a single row stands for them all.
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const HistoryEntry& entry = rows_->entry(row);
        if (!rowOfCount.contains(entry.count))
            rowOfCount.insert(entry.count, row);
        if (trashRow < 0 && entry.movedToTrash())
            trashRow = row;
    }
    int widestRow = -1;
    int widest = -1;
    for (auto it = rowOfCount.cbegin(); it != rowOfCount.cend(); ++it) {
        const int width = metrics.horizontalAdvance(countText(it.key()));
        // QHash iterates in no fixed order, so an equal width goes to the lower row, which makes
        // the chosen row the same on every run.
        if (width > widest || (width == widest && it.value() < widestRow)) {
            widest = width;
            widestRow = it.value();
        }
    }
    QHeaderView* header = list_->header();
    const auto fit = [this, header](int column, int row) {
        // The view's own size hint includes the delegate's margins and the caption font of the
        // Trash cell, which plain metrics would miss. With no row, for example no entry moved to
        // the Trash, the content width is 0 and the section falls back to the header's hint,
        // clamped to the header's limits.
        const int contents = row < 0 ? 0 : list_->sizeHintForIndex(rows_->index(row, column)).width();
        header->resizeSection(column, std::clamp(std::max(contents, header->sectionSizeHint(column)),
                                                 header->minimumSectionSize(), header->maximumSectionSize()));
    };
    fit(countColumn, widestRow);
    fit(trashColumn, trashRow);
}

void HistorySheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A new palette needs a new secondary brush in the model, so the whole sheet is rebuilt.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}
