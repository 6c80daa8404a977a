#pragma once

#include "RowControls.h"

#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;
class RowLook;

// The row that says that the filters leave nothing, in place of the
// sections. It has no control. Made for one call of the delegate, as the
// view shows the row then; it keeps references to how.
class NoMatchRow {
public:
    NoMatchRow(const RowLook& look, const QStyleOptionViewItem& option);

    // The row's height in a list of the width: one line of text.
    int height(int width) const;
    void paint(QPainter& painter) const;
    QRect controlRect(RowControls::Hit control) const;
    RowControls::Hit hitAt(const QPoint& point) const;
    QString toolTipAt(const QPoint& point) const;
    RowControls::Hit keyControl() const;

private:
    const RowLook& look_;
    const QStyleOptionViewItem& option_;
};
