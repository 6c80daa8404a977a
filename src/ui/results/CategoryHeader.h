#pragma once

#include "RowControls.h"

#include "model/ItemGroup.h"

#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;
class RowLook;

// The head of a category's section of the results list: the box that ticks
// the whole section, the category's symbol, title and subtitle, the section's
// totals, and the chevron that folds it, a gap above it setting the sections
// apart. Made for one call of the delegate, as the view shows the row then;
// it keeps references to what it is made of.
class CategoryHeader {
public:
    CategoryHeader(const RowLook& look, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const ItemGroup& group, bool collapsed);

    // The row's height in a list of the width.
    int height(int width) const;
    void paint(QPainter& painter) const;
    // Where the category box or the fold chevron lies.
    QRect controlRect(RowControls::Hit control) const;
    // The category box or the chevron; elsewhere nothing.
    RowControls::Hit hitAt(const QPoint& point) const;
    // Over the category box: what pressing it does.
    QString toolTipAt(const QPoint& point) const;
    // Space works the category box.
    RowControls::Hit keyControl() const;
    // What pressing the category box does, as its tooltip says.
    static QString boxToolTip(bool allSelected);

private:
    struct Geometry;

    Geometry geometry() const;
    // The gap above the header, smaller at the top of the list.
    int gap() const;

    const RowLook& look_;
    const QStyleOptionViewItem& option_;
    const QModelIndex& index_;
    const ItemGroup& group_;
    bool collapsed_;
};
