#pragma once

#include "RowControls.h"

#include <QAbstractItemDelegate>
#include <QRect>
#include <memory>

class RowLook;

// Paints every row of the results list (warnings, the no-match text, category
// headers and item rows), gives their heights, and decides what a point of a
// row is over: the tick box, the reveal or ignore button, the category box,
// the fold arrow, the Grant button, or the row itself. Each kind of row is a
// small type of its own (WarningRow, NoMatchRow, CategoryHeader, ItemRow) that
// knows all of that for its kind; the delegate makes the one the index's row
// is, once per call, and hands the call over. The tick boxes are the style's
// own check indicators, drawn from the row's Qt::CheckStateRole. A press and
// a release over the same control of the same row make one click: a click on
// a row or its box, or Space on it, sets the row's Qt::CheckStateRole through
// the model; the other controls are reported through activated(), for the
// list to act on.
class ResultsDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using Hit = RowControls::Hit;
    using Part = RowControls::Part;
    using ViewState = RowControls::ViewState;

    explicit ResultsDelegate(QObject* parent = nullptr);
    ~ResultsDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // What the point (in the row's coordinates, as option.rect) is over.
    Hit hitAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& point) const;
    // Where a control of the row lies; empty when the row has no such control.
    QRect controlRect(const QStyleOptionViewItem& option, const QModelIndex& index, Hit control) const;
    // Where a part of an item row lies; empty for other rows and for an empty part.
    QRect partRect(const QStyleOptionViewItem& option, const QModelIndex& index, Part part) const;
    // The tooltip at the point; empty where there is none.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& point) const;

    // What working the box of a row does: an item is ticked when it was not
    // and cleared when it was; a header's box ticks its whole group unless
    // all of it is ticked, which it clears. False when the row has no box.
    static bool tick(QAbstractItemModel& model, const QModelIndex& index);

    // Called with the row each time the view asks for a row's size, which it
    // does for each row it lays out; tests count them. Null for none.
    using LayoutHook = void (*)(int row);
    static void setLayoutHookForTesting(LayoutHook hook);

signals:
    void activated(const QModelIndex& index, ResultsDelegate::Hit hit);

private:
    // What working a control of the row does: a tick through the model for
    // the row and the boxes, activated() for the others.
    bool work(QAbstractItemModel& model, const QModelIndex& index, Hit control);
    int viewWidth(const QStyleOptionViewItem& option) const;

    std::unique_ptr<RowLook> look_;
};
