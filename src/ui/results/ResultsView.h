#pragma once

#include "ResultsDelegate.h"

#include <QListView>
#include <functional>

class QVariantAnimation;
class ResultsModel;

// The list that shows the result rows. Rows are painted by the one delegate,
// which also decides what a click hits; the view adds what belongs to it: the
// control under the pointer, the keyboard (arrows move, Space ticks the
// current row or its category, Return folds a header), the context menu, by
// pointer or by the menu key, and the animation of a section folding.
class ResultsView final : public QListView {
    Q_OBJECT
public:
    ResultsView(ResultsModel& rows, ResultsDelegate& delegate, QWidget* parent = nullptr);

    // The style option the delegate receives for the row, with its rectangle.
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;

    // Folds or unfolds the category through `change` (which changes the model)
    // and shows it happen: the chevron turns and the section's rows slide out
    // from under its header or back in, ease-in-out, in 0.15 seconds. The rows
    // change at once; only their picture moves meanwhile, and anything else
    // that changes the list or scrolls it ends the animation at once.
    void foldAnimated(Category category, const std::function<void()>& change);
    static constexpr int foldMilliseconds = 150;
    // The fold being shown (none between folds); tests step through it.
    QVariantAnimation* foldAnimation() const;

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
    void resizeEvent(QResizeEvent* event) override;

private:
    class FoldPicture;

    void setHovered(const QModelIndex& index, ResultsDelegate::Hit hit);
    // A fold still being shown jumps to its end.
    void finishFold();
    // The rows of the header's section as they show below it now.
    QPixmap sectionRowsPicture(int header);

    ResultsModel& rows_;
    ResultsDelegate& delegate_;
    FoldPicture* fold_ = nullptr;
};
