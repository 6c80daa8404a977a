/*
 * A list view over `ResultsModel` whose rows are painted, and hit-tested, by a shared
 * `ResultsDelegate`. The view keeps the hovered row and control in the delegate, updated on
 * pointer moves and cleared on leave or model changes, and repaints only the rows involved. Space
 * and Return are turned into delegate hits and emitted through `activated`. Context menus are
 * emitted through `menuRequested` for item rows only. The focus ring is shown after keyboard use
 * and hidden after pointer use.
 */
#include "ResultsView.h"

#include "ResultsModel.h"
#include "model/L10n.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// The model and delegate are held by reference and must outlive the view.
ResultsView::ResultsView(ResultsModel& rows, ResultsDelegate& delegate, QWidget* parent)
    : QListView(parent), rows(rows), delegate(delegate)
{
    setModel(&rows);
    setItemDelegate(&delegate);
    // Nothing is ever selected; the current index still moves with the arrow keys, and ticking
    // goes through hits.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row heights differ, so each row's own size hint is used; `Adjust` lays rows out again when
    // the width changes.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tracking delivers moves with no button held, which hover needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(L10n::text(QStringLiteral("Risultati"), QStringLiteral("Results")));
    // Rows move under a resting pointer: what it is over is known again at its next move.
    const auto forgetHovered = [this] { setHovered({}, ResultsDelegate::Hit::none); };
    connect(&rows, &QAbstractItemModel::layoutChanged, this, forgetHovered);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, forgetHovered);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, forgetHovered);
}

// Builds the option `paintEvent` would use for the row, so `hitAt` tests against the same geometry
// that is painted. The focus state is added only for the current row while the view has focus.
QStyleOptionViewItem ResultsView::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (index == currentIndex() && hasFocus())
        option.state |= QStyle::State_HasFocus;
    return option;
}

void ResultsView::focusInEvent(QFocusEvent* event)
{
    // The ring is shown only when focus arrives by Tab, Backtab or a shortcut, not by a click.
    const Qt::FocusReason reason = event->reason();
    delegate.setFocusRingShown(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                               || reason == Qt::ShortcutFocusReason);
    QListView::focusInEvent(event);
}

void ResultsView::mousePressEvent(QMouseEvent* event)
{
    delegate.setFocusRingShown(false);
    QListView::mousePressEvent(event);
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // After the base release handling, the delegate forgets any pressed control, and the viewport
    // repaints to clear the pressed look.
    delegate.cancelPress();
    viewport()->update();
}

void ResultsView::keyPressEvent(QKeyEvent* event)
{
    delegate.setFocusRingShown(true);
    const QModelIndex current = currentIndex();
    // The keypad flag is ignored so keypad Enter counts as plain; any other modifier leaves the
    // key to `QListView`.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (current.isValid() && plain) {
        const int row = current.row();
        ResultsDelegate::Hit hit = ResultsDelegate::Hit::none;
        switch (event->key()) {
        // Space ticks an item's box or a header's category box, or works the grant control on a
        // row that shows one.
        case Qt::Key_Space:
            if (rows.kind(row) == ResultsModel::Kind::item)
                hit = ResultsDelegate::Hit::checkBox;
            else if (rows.kind(row) == ResultsModel::Kind::header)
                hit = ResultsDelegate::Hit::categoryBox;
            else if (rows.showsGrant(row))
                hit = ResultsDelegate::Hit::grant;
            break;
        // Return folds a header or works a grant; on an item row it yields no hit and falls
        // through to the base class.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (rows.kind(row) == ResultsModel::Kind::header)
                hit = ResultsDelegate::Hit::fold;
            else if (rows.showsGrant(row))
                hit = ResultsDelegate::Hit::grant;
            break;
        default: break;
        }
        // A hit is emitted and the key consumed; otherwise the base class handles it, and the
        // arrow keys move the current row.
        if (hit != ResultsDelegate::Hit::none) {
            emit activated(current, hit);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint at;
    // A pointer opens the menu of the row under it, at the pointer. The keyboard opens it at the
    // current row, 48 pixels in and halfway down.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
        at = event->globalPos();
    } else {
        // The menu key: the menu of the current row, at the row.
        index = currentIndex();
        const QRect rect = visualRect(index);
        at = viewport()->mapToGlobal(QPoint(rect.left() + 48, rect.center().y()));
    }
    // Rows other than items get no menu; the event is ignored so it goes on to the parent.
    if (!index.isValid() || rows.kind(index.row()) != ResultsModel::Kind::item) {
        event->ignore();
        return;
    }
    emit menuRequested(index, at);
    event->accept();
}

void ResultsView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    setHovered(index, index.isValid() ? delegate.hitAt(optionFor(index), index, at) : ResultsDelegate::Hit::none);
    QListView::mouseMoveEvent(event);
}

bool ResultsView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHovered({}, ResultsDelegate::Hit::none);
    return QListView::viewportEvent(event);
}

void ResultsView::setHovered(const QModelIndex& index, ResultsDelegate::Hit hit)
{
    const QModelIndex before = delegate.hoveredIndex();
    // Nothing changed, so nothing is repainted.
    if (before == index && delegate.hoveredHit() == hit)
        return;
    delegate.setHovered(index, hit);
    if (before.isValid())
        update(before);
    // The new row is repainted only when it differs from the old one, since the old row was
    // repainted just above.
    if (index.isValid() && index != before)
        update(index);
}
