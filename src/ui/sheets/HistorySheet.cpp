#include "HistorySheet.h"

#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "ui/kit/SheetWidgets.h"
#include "ui/kit/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { dateColumn, countColumn, trashColumn, sizeColumn, columnCount };
constexpr int sizeColumnWidth = 90;
constexpr int rowHeight = 26;
constexpr int listMinimumHeight = 220;
constexpr int listPreferredMaximum = 360;

}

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

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setColumnCount(columnCount);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAccessibleName(text(QStringLiteral("Storico"), QStringLiteral("History")));
    QHeaderView* header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(dateColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(countColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(trashColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(sizeColumn, QHeaderView::Fixed);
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

    connect(reset_, &QPushButton::clicked, this, [this] { model_.setHistory({}); });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&model_, &AppModel::historyChanged, this, &HistorySheet::refresh);
    refresh();
    done_->setFocus();
}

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
    const QList<HistoryEntry>& history = model_.history();
    total_->setText(text(QStringLiteral("Spazio liberato finora: "), QStringLiteral("Space freed so far: "))
                    + formatBytes(model_.freedSoFar()));

    list_->clear();
    const QBrush secondary(TextStyles::secondary(palette()));
    const QFont caption = TextStyles::caption(font());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(history.size());
    for (auto entry = history.crbegin(); entry != history.crend(); ++entry) {
        auto* row = new QTreeWidgetItem;
        row->setText(dateColumn, dateText(entry->date));
        row->setText(countColumn, L10n::count(entry->count, QStringLiteral("elemento"), QStringLiteral("elementi"),
                                              QStringLiteral("item"), QStringLiteral("items")));
        row->setForeground(countColumn, secondary);
        row->setTextAlignment(countColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (entry->movedToTrash) {
            row->setText(trashColumn, text(QStringLiteral("nel Cestino"), QStringLiteral("to Trash")));
            row->setFont(trashColumn, caption);
            row->setForeground(trashColumn, secondary);
        }
        row->setText(sizeColumn, formatBytes(entry->bytes));
        row->setTextAlignment(sizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setSizeHint(dateColumn, QSize(1, rowHeight));
        rows.append(row);
    }
    list_->addTopLevelItems(rows);

    const bool isEmpty = history.isEmpty();
    list_->setVisible(!isEmpty);
    empty_->setVisible(isEmpty);
    reset_->setVisible(!isEmpty);
    const int frame = 2 * list_->frameWidth();
    list_->setFixedHeight(std::clamp(int(history.size()) * rowHeight + frame, listMinimumHeight, listPreferredMaximum));
    adjustSize();
}

void HistorySheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}
