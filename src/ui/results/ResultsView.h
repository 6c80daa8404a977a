#pragma once

#include "ResultsDelegate.h"
#include "ui/kit/FocusRingState.h"

#include <QAccessible>
#include <QListView>
#include <QPersistentModelIndex>
#include <functional>

class QVariantAnimation;
class ResultsModel;

// The list that shows the result rows. Rows are painted by its delegate,
// which also decides what a click hits and ticks a row through the model;
// the view keeps what belongs to it and tells the delegate: the control under
// the pointer and the one pressed, whether the keyboard's focus ring shows,
// and the turn of a folding chevron. It adds the keyboard (arrows move, Space
// ticks the current row or its category through the delegate, as in any item
// view, Return folds a header or presses Grant), the context menu, by pointer
// or by the menu key, and the animation of a section folding. It reaches its
// rows and delegate through model() and itemDelegate().
class ResultsView final : public QListView, public ResultsDelegate::ViewState {
    Q_OBJECT
public:
    ResultsView(ResultsModel& rows, ResultsDelegate& delegate, QWidget* parent = nullptr);
    ~ResultsView() override;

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

    // Works a control of the row as the keyboard does: the list acts on it.
    void press(const QModelIndex& index, ResultsDelegate::Hit control);
    // Opens the row's menu at the row, as the menu key does.
    void showMenu(const QModelIndex& index);

    ResultsDelegate::Hit hoveredControl(const QModelIndex& index) const override;
    ResultsDelegate::Hit pressedControl(const QModelIndex& index) const override;
    std::optional<double> foldTurn(Category category) const override;

signals:
    // A control of the row was worked from the keyboard.
    void activated(const QModelIndex& index, ResultsDelegate::Hit hit);
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class FoldPicture;

    ResultsModel* rows() const;
    ResultsDelegate* delegate() const;
    // What the point of the viewport is over, in its row.
    ResultsDelegate::Hit hitAt(const QModelIndex& index, const QPoint& point) const;
    void setHovered(const QModelIndex& index, ResultsDelegate::Hit hit);
    void setPressed(const QModelIndex& index, ResultsDelegate::Hit hit);
    void notePress(const QMouseEvent& event);
    // Tells assistive tools that these states of the rows changed; only the
    // rows that show, and the current one, are read.
    void tellStates(int first, int last, QAccessible::State changed);
    // Tells them that the keyboard is on the current row.
    void tellCurrentRow();
    // A fold still being shown jumps to its end.
    void finishFold();
    // The rows of the header's section as they show below it now.
    QPixmap sectionRowsPicture(int header);

    QPersistentModelIndex hovered_;
    ResultsDelegate::Hit hoveredHit_ = ResultsDelegate::Hit::none;
    QPersistentModelIndex pressed_;
    ResultsDelegate::Hit pressedHit_ = ResultsDelegate::Hit::none;
    // The ring around the current row shows only while the keyboard moves it.
    FocusRingState ring_;
    struct Turn {
        Category category;
        double degrees;
    };
    std::optional<Turn> foldTurn_;
    FoldPicture* fold_ = nullptr;
};
