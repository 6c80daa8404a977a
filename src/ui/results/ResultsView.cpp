#include "ResultsView.h"

#include "ResultsModel.h"
#include "model/L10n.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

// The picture of a section folding, laid over the viewport while it runs:
// the list above the header and the header itself (drawn live, so that its
// chevron turns) move with the header, the section's rows slide out from
// under it or back in, and what follows the section moves with their end.
// It is made of two pictures, the viewport with the section closed and the
// strip of its rows when open, so no row is laid out or drawn per frame.
class ResultsView::FoldPicture final : public QWidget {
public:
    struct Layout {
        QPixmap closed; // the whole viewport with the section folded
        QPixmap rows;   // the section's rows as far as they show when open
        int headerBefore = 0, headerAfter = 0; // the header's top, before and after
        int headerHeight = 0;
        bool folding = true;
    };

    FoldPicture(ResultsView& view, Category category, QPersistentModelIndex header, Layout layout)
        : QWidget(&view), view_(view), category_(category), header_(std::move(header)), layout_(std::move(layout))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(view.viewport()->geometry());
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(foldMilliseconds);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
            view_.foldTurn_ = Turn{category_, (layout_.folding ? -90.0 : 90.0) * progress()
                                                  + (layout_.folding ? 0.0 : -90.0)};
            update();
        });
        view_.foldTurn_ = Turn{category_, layout_.folding ? 0.0 : -90.0};
        show();
        raise();
    }

    QVariantAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), view_.viewport()->palette().brush(view_.viewport()->backgroundRole()));
        const double t = progress();
        const Layout& l = layout_;
        const int top = int(std::lround(l.headerBefore + (l.headerAfter - l.headerBefore) * t));
        const int closedTop = l.folding ? l.headerAfter : l.headerBefore;
        // Above the header: the same rows open or closed, only moved.
        copy(painter, l.closed, closedTop - top, 0, top);
        if (ResultsDelegate* delegate = view_.delegate(); delegate && header_.isValid()) {
            QStyleOptionViewItem option = view_.optionFor(header_);
            option.rect.moveTop(top);
            delegate->paint(&painter, option, header_);
        }
        // The rows slide under the header: their lower part shows.
        const int rowsTop = top + l.headerHeight;
        const int rowsHeight = int(l.rows.height() / l.rows.devicePixelRatio());
        const int shown = int(std::lround(rowsHeight * (l.folding ? 1.0 - t : t)));
        copy(painter, l.rows, rowsHeight - shown, rowsTop, shown);
        // What follows the section, as the closed picture shows it.
        copy(painter, l.closed, closedTop + l.headerHeight, rowsTop + shown, height() - rowsTop - shown);
    }

private:
    double progress() const { return animation_->currentValue().toDouble(); }

    // Copies `height` rows of the picture from `from` to `to`, as far as both lie inside.
    void copy(QPainter& painter, const QPixmap& picture, int from, int to, int height) const
    {
        if (from < 0) {
            to -= from;
            height += from;
            from = 0;
        }
        const int pictureHeight = int(picture.height() / picture.devicePixelRatio());
        height = std::min({height, pictureHeight - from, this->height() - to});
        if (height <= 0)
            return;
        const qreal ratio = picture.devicePixelRatio();
        painter.drawPixmap(QRectF(0, to, width(), height), picture,
                           QRectF(0, from * ratio, picture.width(), height * ratio));
    }

    ResultsView& view_;
    Category category_;
    QPersistentModelIndex header_;
    Layout layout_;
    QVariantAnimation* animation_ = nullptr;
};

ResultsView::ResultsView(ResultsModel& rows, ResultsDelegate& delegate, QWidget* parent) : QListView(parent)
{
    setModel(&rows);
    setItemDelegate(&delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(L10n::text(QStringLiteral("Risultati"), QStringLiteral("Results")));
    // Rows move under a resting pointer: what it is over is known again at its next move.
    const auto forgetHovered = [this] { setHovered({}, ResultsDelegate::Hit::none); };
    connect(&rows, &QAbstractItemModel::layoutChanged, this, forgetHovered);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, forgetHovered);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, forgetHovered);
    // The pictures of a fold are of the list as it was: any other change ends it.
    connect(&rows, &QAbstractItemModel::layoutChanged, this, &ResultsView::finishFold);
    connect(&rows, &QAbstractItemModel::rowsInserted, this, &ResultsView::finishFold);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, &ResultsView::finishFold);
    connect(&rows, &QAbstractItemModel::modelReset, this, &ResultsView::finishFold);
    connect(&rows, &QAbstractItemModel::dataChanged, this, &ResultsView::finishFold);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ResultsView::finishFold);
}

// A fold still running goes first: it sets the view's chevron turn.
ResultsView::~ResultsView()
{
    delete fold_;
}

ResultsModel* ResultsView::rows() const
{
    return qobject_cast<ResultsModel*>(model());
}

ResultsDelegate* ResultsView::delegate() const
{
    return qobject_cast<ResultsDelegate*>(itemDelegate());
}

namespace {

// The height of the section's rows below the header in the current layout.
int sectionRowsHeight(const ResultsView& view, const ResultsModel& rows, int header)
{
    int last = header;
    while (last + 1 < rows.rowCount() && rows.kind(last + 1) == ResultsModel::Kind::item)
        ++last;
    if (last == header)
        return 0;
    return view.visualRect(rows.index(last)).bottom() - view.visualRect(rows.index(header)).bottom();
}

}

QPixmap ResultsView::sectionRowsPicture(int header)
{
    const ResultsModel& rows = *this->rows();
    const QRect below = visualRect(rows.index(header));
    const int shown = std::min(sectionRowsHeight(*this, rows, header), viewport()->height() - below.bottom() - 1);
    return shown > 0 ? viewport()->grab(QRect(0, below.bottom() + 1, viewport()->width(), shown)) : QPixmap();
}

void ResultsView::foldAnimated(Category category, const std::function<void()>& change)
{
    finishFold();
    const ResultsModel* rows = this->rows();
    const int headerBefore = rows ? rows->rowOfHeader(category) : -1;
    const QRect before = headerBefore >= 0 ? visualRect(rows->index(headerBefore)) : QRect();
    if (!isVisible() || !viewport()->rect().intersects(before)) {
        change(); // nothing of it shows
        return;
    }
    // Only what the frames need is drawn: the closed viewport and the open rows.
    FoldPicture::Layout layout;
    layout.folding = !rows->isCollapsed(category);
    layout.headerBefore = before.top();
    layout.headerHeight = before.height();
    if (layout.folding)
        layout.rows = sectionRowsPicture(headerBefore);
    else
        layout.closed = viewport()->grab();

    change();
    executeDelayedItemsLayout();
    const int headerAfter = rows->rowOfHeader(category);
    if (headerAfter < 0 || rows->isCollapsed(category) != layout.folding)
        return;
    const QModelIndex header = rows->index(headerAfter);
    layout.headerAfter = visualRect(header).top();
    if (layout.folding)
        layout.closed = viewport()->grab();
    else
        layout.rows = sectionRowsPicture(headerAfter);

    fold_ = new FoldPicture(*this, category, QPersistentModelIndex(header), std::move(layout));
    connect(fold_->animation(), &QAbstractAnimation::finished, this, &ResultsView::finishFold);
    fold_->animation()->start();
}

QVariantAnimation* ResultsView::foldAnimation() const
{
    return fold_ ? fold_->animation() : nullptr;
}

void ResultsView::finishFold()
{
    if (!fold_)
        return;
    FoldPicture* done = fold_;
    fold_ = nullptr;
    foldTurn_.reset();
    done->hide();
    done->deleteLater(); // it may be the sender of the signal that ends it
    viewport()->update();
}

std::optional<double> ResultsView::foldTurn(Category category) const
{
    if (foldTurn_ && foldTurn_->category == category)
        return foldTurn_->degrees;
    return std::nullopt;
}

void ResultsView::resizeEvent(QResizeEvent* event)
{
    finishFold();
    QListView::resizeEvent(event);
}

// A list view lays out every row again on any change of data, whatever its
// roles, as a row's height may have changed with it. A tick changes no
// height: its rows are only repainted, so a tick costs the same in a list of
// any length.
void ResultsView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (roles == QList<int>{Qt::CheckStateRole}) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        QAccessible::State ticked;
        ticked.checked = true;
        ticked.checkStateMixed = true;
        tellStates(topLeft.row(), bottomRight.row(), ticked);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A header changes whole when its section folds.
    QAccessible::State folded;
    folded.expanded = true;
    folded.collapsed = true;
    folded.checked = true;
    folded.checkStateMixed = true;
    tellStates(topLeft.row(), bottomRight.row(), folded);
}

void ResultsView::tellStates(int first, int last, QAccessible::State changed)
{
    if (!QAccessible::isActive())
        return;
    const QRect shown = viewport()->rect();
    for (int row = std::max(first, 0); row <= last && model() && row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (index != currentIndex() && !shown.intersects(visualRect(index)))
            continue;
        QAccessibleStateChangeEvent event(this, changed);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

void ResultsView::press(const QModelIndex& index, ResultsDelegate::Hit control)
{
    emit activated(index, control);
}

void ResultsView::showMenu(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    const QRect rect = visualRect(index);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, rect.center(), viewport()->mapToGlobal(rect.center()));
    contextMenuEvent(&menuKey);
}

QStyleOptionViewItem ResultsView::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (index == currentIndex() && hasFocus())
        option.state |= QStyle::State_HasFocus;
    return option;
}

void ResultsView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QListView::initViewItemOption(option);
    // The delegate draws the ring around the current row only with this.
    option->state.setFlag(QStyle::State_KeyboardFocusChange, ring_.shown());
}

void ResultsView::focusInEvent(QFocusEvent* event)
{
    ring_.focusIn(event->reason());
    // Qt makes a row current on focus only until the view had one; after a
    // new scan's rows none is, and the ring would have nowhere to show.
    if (ring_.shown() && !currentIndex().isValid() && model() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    // Qt tells assistive tools that the list took the focus after this: the
    // row the keyboard is on is told then, so a reader reads the row.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, &ResultsView::tellCurrentRow, Qt::QueuedConnection);
}

void ResultsView::tellCurrentRow()
{
    if (!hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleEvent focused(this, QAccessible::Focus);
    focused.setChild(currentIndex().row());
    QAccessible::updateAccessibility(&focused);
}

ResultsDelegate::Hit ResultsView::hitAt(const QModelIndex& index, const QPoint& point) const
{
    const ResultsDelegate* delegate = this->delegate();
    if (!delegate || !index.isValid())
        return ResultsDelegate::Hit::none;
    return delegate->hitAt(optionFor(index), index, point);
}

// The delegate takes the press and the release of a click (editorEvent);
// the view keeps what was pressed, so that a release over another control
// is no click and the pressed control shows it.
void ResultsView::notePress(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    const QPoint at = event.position().toPoint();
    const QModelIndex index = indexAt(at);
    setPressed(index, hitAt(index, at));
}

void ResultsView::mousePressEvent(QMouseEvent* event)
{
    ring_.mousePressed();
    notePress(*event);
    QListView::mousePressEvent(event);
}

// The second press of a double click is a press like the first.
void ResultsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    notePress(*event);
    QListView::mouseDoubleClickEvent(event);
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    setPressed({}, ResultsDelegate::Hit::none);
}

void ResultsView::keyPressEvent(QKeyEvent* event)
{
    ring_.keyPressed();
    const ResultsModel* rows = this->rows();
    const QModelIndex current = currentIndex();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (rows && current.isValid() && plain && enter) {
        const int row = current.row();
        ResultsDelegate::Hit hit = ResultsDelegate::Hit::none;
        if (rows->kind(row) == ResultsModel::Kind::header)
            hit = ResultsDelegate::Hit::fold;
        else if (rows->showsGrant(row))
            hit = ResultsDelegate::Hit::grant;
        if (hit != ResultsDelegate::Hit::none) {
            emit activated(current, hit);
            event->accept();
            return;
        }
    }
    // Space goes on to the delegate, which ticks the row or presses Grant.
    QListView::keyPressEvent(event);
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
        at = event->globalPos();
    } else {
        // The menu key: the menu of the current row, at the row.
        index = currentIndex();
        const QRect rect = visualRect(index);
        at = viewport()->mapToGlobal(QPoint(rect.left() + 48, rect.center().y()));
    }
    const ResultsModel* rows = this->rows();
    if (!rows || !index.isValid() || rows->kind(index.row()) != ResultsModel::Kind::item) {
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
    setHovered(index, hitAt(index, at));
    QListView::mouseMoveEvent(event);
}

bool ResultsView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHovered({}, ResultsDelegate::Hit::none);
    return QListView::viewportEvent(event);
}

ResultsDelegate::Hit ResultsView::hoveredControl(const QModelIndex& index) const
{
    return hovered_.isValid() && hovered_ == index ? hoveredHit_ : ResultsDelegate::Hit::none;
}

ResultsDelegate::Hit ResultsView::pressedControl(const QModelIndex& index) const
{
    return pressed_.isValid() && pressed_ == index ? pressedHit_ : ResultsDelegate::Hit::none;
}

void ResultsView::setHovered(const QModelIndex& index, ResultsDelegate::Hit hit)
{
    const QModelIndex before = hovered_;
    if (!index.isValid())
        hit = ResultsDelegate::Hit::none;
    if (before == index && hoveredHit_ == hit)
        return;
    hovered_ = index;
    hoveredHit_ = hit;
    if (before.isValid())
        update(before);
    if (index.isValid() && index != before)
        update(index);
}

void ResultsView::setPressed(const QModelIndex& index, ResultsDelegate::Hit hit)
{
    const QModelIndex before = pressed_;
    if (!index.isValid())
        hit = ResultsDelegate::Hit::none;
    pressed_ = index;
    pressedHit_ = hit;
    if (before.isValid() && before != index)
        update(before);
    if (index.isValid())
        update(index);
}
