#pragma once

#include "model/CleanItem.h"
#include "model/ItemGroup.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QHash>
#include <QRect>
#include <memory>
#include <optional>

class QStyle;
class ResultsModel;

// Paints every row of the results list (warnings, the no-match text, category
// headers and item rows), gives their heights, and decides what a point of a
// row is over: the tick box, the reveal or ignore button, the category box,
// the fold arrow, the Grant button, or the row itself. It reads each row from
// its index; the tick boxes are the style's own check indicators, drawn from
// the row's Qt::CheckStateRole. A press and a release over the same control of
// the same row make one click: a click on a row or its box, or Space on it,
// sets the row's Qt::CheckStateRole through the model; the other controls are
// reported through activated(), for the list to act on.
class ResultsDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    enum class Hit { none, row, checkBox, reveal, ignore, categoryBox, fold, grant };
    Q_ENUM(Hit)
    // The parts of an item row that are not controls: a click on them ticks the row.
    enum class Part { icon, name, detail, preview, badge, size, space };

    // What the view that shows the rows tells the delegate, which keeps no
    // state of its own: the control under the pointer, the one held down,
    // and the angle of a chevron while its category folds. The view passes
    // itself as the style option's widget; it shows the keyboard's focus
    // ring by setting QStyle::State_KeyboardFocusChange in the options.
    class ViewState {
    public:
        // Hit::none for a row the pointer is not over, or not pressing.
        virtual Hit hoveredControl(const QModelIndex& index) const = 0;
        virtual Hit pressedControl(const QModelIndex& index) const = 0;
        // Degrees from pointing down (-90 points right); none when not folding.
        virtual std::optional<double> foldTurn(Category category) const = 0;

    protected:
        ~ViewState() = default;
    };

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
    struct Metrics;
    struct ItemGeometry;
    struct HeaderGeometry;
    struct WarningGeometry;

    const Metrics& metrics(const QFont& font) const;
    int viewWidth(const QStyleOptionViewItem& option) const;
    int detailLines(const Metrics& m, const CleanItem& item, int width) const;
    // The parts of an item row lying in `row`; its ends alone (all but the texts) for the safety level.
    ItemGeometry itemGeometry(const QStyleOptionViewItem& option, const QRect& row, const CleanItem& item) const;
    ItemGeometry itemEnds(const QStyleOptionViewItem& option, const QRect& row, Safety safety) const;
    static int itemContentHeight(const Metrics& m, int lines, bool preview);
    HeaderGeometry headerGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    WarningGeometry warningGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int itemHeight(const QStyleOptionViewItem& option, const CleanItem& item, int width) const;
    int headerGap(const QModelIndex& index) const;

    void paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintWarning(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintNoMatch(QPainter& painter, const QStyleOptionViewItem& option) const;
    void paintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                            const QRect& area) const;
    void paintCheck(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QRect& frame, Hit control) const;
    bool showsFocusRing(const QStyleOptionViewItem& option) const;
    void paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRect& area) const;

    QSize checkIndicatorSize(const QStyleOptionViewItem& option) const;
    QSize checkFrame(const QStyleOptionViewItem& option, int side) const;

    mutable std::unique_ptr<Metrics> metrics_;
    // Width of each detail text in the detail font: whether it wraps is then a comparison.
    mutable QHash<QString, int> detailWidths_;
    mutable struct {
        const QStyle* style = nullptr;
        int dpi = 0;
        QSize size;
    } indicator_;
};
