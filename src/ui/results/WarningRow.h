#pragma once

#include "RowControls.h"

#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

// One of the scan's warnings at the top of the results list: a yellow
// warning sign, the text, wrapped, and the Grant button where the warning
// asks for Full Disk Access that is still missing. Made for one call of the
// delegate, as the view shows the row then; it keeps references to how.
class WarningRow {
public:
    WarningRow(const QStyleOptionViewItem& option, const QModelIndex& index, QString text, bool grant);

    // The row's height in a list of the width: the wrapped text's, at least.
    int height(int width) const;
    void paint(QPainter& painter) const;
    // Where the Grant button lies; empty without one.
    QRect controlRect(RowControls::Hit control) const;
    // The Grant button, exactly; elsewhere nothing.
    RowControls::Hit hitAt(const QPoint& point) const;
    // None: the text is shown whole.
    QString toolTipAt(const QPoint& point) const;
    // Space presses the Grant button, where there is one.
    RowControls::Hit keyControl() const;

private:
    struct Geometry;

    Geometry geometry(const QRect& row) const;

    const QStyleOptionViewItem& option_;
    const QModelIndex& index_;
    QString text_;
    bool grant_;
};
