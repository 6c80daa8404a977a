#pragma once

#include "model/CleanItem.h"
#include "model/ItemGroup.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QHash>
#include <QPersistentModelIndex>
#include <QRect>
#include <memory>
#include <optional>

class ResultsModel;

// Paints every row of the results list (warnings, the no-match text, category
// headers and item rows), gives their heights, and decides what a point of a
// row is over: the tick box, the reveal or ignore button, the category box,
// the fold arrow, the Grant button, or the row itself. A press and a release
// over the same control of the same row make one activation; the list acts on it.
class ResultsDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    enum class Hit { none, row, checkBox, reveal, ignore, categoryBox, fold, grant };
    Q_ENUM(Hit)
    // The parts of an item row that are not controls: a click on them ticks the row.
    enum class Part { icon, name, detail, preview, badge, size, space };

    explicit ResultsDelegate(const ResultsModel& rows, QObject* parent = nullptr);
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

    // The row and the control under the pointer, drawn highlighted.
    void setHovered(const QModelIndex& index, Hit hit);
    QModelIndex hoveredIndex() const { return hovered_; }
    Hit hoveredHit() const { return hoveredHit_; }
    // The ring around the current row shows only while the keyboard moves it.
    void setFocusRingShown(bool shown) { focusRing_ = shown; }
    // A press that ended away from every row.
    void cancelPress();
    // While a category folds or unfolds, its chevron is drawn at this angle
    // (0 pointing down, -90 pointing right); otherwise as its state says.
    void setFoldTurn(Category category, double degrees);
    void clearFoldTurn();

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
    ItemGeometry itemGeometry(const QStyleOptionViewItem& option, const CleanItem& item) const;
    HeaderGeometry headerGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    WarningGeometry warningGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int itemHeight(const Metrics& m, const CleanItem& item, int width) const;
    int headerGap(const QModelIndex& index) const;

    void paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintWarning(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintNoMatch(QPainter& painter, const QStyleOptionViewItem& option) const;
    void paintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                            const QRect& area) const;
    bool hovering(const QModelIndex& index, Hit hit) const;
    bool showsFocusRing(const QStyleOptionViewItem& option) const;
    void paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRect& area) const;

    const ResultsModel& rows_;
    mutable std::unique_ptr<Metrics> metrics_;
    // Width of each detail text in the detail font: whether it wraps is then a comparison.
    mutable QHash<QString, int> detailWidths_;
    QPersistentModelIndex hovered_;
    Hit hoveredHit_ = Hit::none;
    QPersistentModelIndex pressed_;
    Hit pressedHit_ = Hit::none;
    bool focusRing_ = false;
    struct FoldTurn {
        Category category;
        double degrees;
    };
    std::optional<FoldTurn> foldTurn_;
};
