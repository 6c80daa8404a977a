#pragma once

#include "RowControls.h"

#include "model/CleanItem.h"

#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;
class RowLook;

// One found item as a row of the results list: its tick box, icon, name,
// detail (up to two lines) and removal text, safety badge, size, and the
// reveal and ignore buttons, from left to right. A click anywhere but on the
// buttons ticks it. Made for one call of the delegate, as the view shows the
// row then; it keeps references to what it is made of.
class ItemRow {
public:
    ItemRow(const RowLook& look, const QStyleOptionViewItem& option, const QModelIndex& index, const CleanItem& item);

    // The row's height in a list of the width.
    int height(int width) const;
    void paint(QPainter& painter) const;
    // Where a control lies: the tick box, the reveal button (when the item
    // has paths) and the ignore button; the row itself for Hit::row.
    QRect controlRect(RowControls::Hit control) const;
    // Where a part that is no control lies; empty for an empty part.
    QRect partRect(RowControls::Part part) const;
    // The buttons, then the tick box, then the row: a point of the row always hits.
    RowControls::Hit hitAt(const QPoint& point) const;
    // Over the buttons, the unknown size, and texts too long to show whole.
    QString toolTipAt(const QPoint& point) const;
    // Space ticks the row.
    RowControls::Hit keyControl() const;

private:
    struct Geometry;

    // The parts placed from the row's two ends, for the safety level's badge:
    // all but the texts, whose room is what is left between.
    Geometry ends(const QRect& row, Safety safety) const;
    Geometry geometry() const;
    int detailLines(int width) const;

    const RowLook& look_;
    const QStyleOptionViewItem& option_;
    const QModelIndex& index_;
    const CleanItem& item_;
};
