#pragma once

#include "ResultsDelegate.h"

#include <QListView>

class ResultsModel;

// The list that shows the result rows. Rows are painted by the one delegate,
// which also decides what a click hits; the view adds what belongs to it: the
// control under the pointer, the keyboard (arrows move, Space ticks the
// current row or its category, Return folds a header) and the context menu,
// by pointer or by the menu key.
class ResultsView final : public QListView {
    Q_OBJECT
public:
    ResultsView(ResultsModel& rows, ResultsDelegate& delegate, QWidget* parent = nullptr);

    // The style option the delegate receives for the row, with its rectangle.
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;

signals:
    // A control or the row itself was worked from the keyboard.
    void activated(const QModelIndex& index, ResultsDelegate::Hit hit);
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void setHovered(const QModelIndex& index, ResultsDelegate::Hit hit);

    ResultsModel& rows;
    ResultsDelegate& delegate;
};
