#pragma once

#include "RowControls.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class QPainter;
class QPalette;
class QStyle;
class QStyleOptionViewItem;

// What every kind of row of the results list draws with: the fonts and their
// heights for the view's font, the style's tick box, the ring of the
// keyboard's focus, the wash under a pointed button, what the view says of
// the pointer, and the lane that places a row's parts. The delegate keeps one
// for all its rows; it remembers what it measured while the view's font and
// style stay the same.
class RowLook {
public:
    // The margin at both ends of every row.
    static constexpr int sideMargin = 16;
    // The least room kept between a row's texts and the parts to their right.
    static constexpr int minFlexible = 8;

    // The fonts of the rows made from the view's font, and their heights.
    struct Fonts {
        QFont key; // the view's font these were made for
        QFont name, detail, preview, size, title, subtitle, totals;
        int nameHeight = 0, detailLine = 0, previewHeight = 0, sizeHeight = 0;
        int titleHeight = 0, subtitleHeight = 0, totalsHeight = 0, textHeight = 0;
        std::array<QSize, 4> badges;
    };

    // The width of an item row's texts per safety level, in rows as wide as
    // `rowWidth` with tick boxes of `box`; the item rows fill it in, and it is
    // emptied whenever the fonts are made anew.
    struct ItemTextWidths {
        std::array<int, 4> widths{};
        int rowWidth = -1;
        QSize box;
    };

    // Places the parts of a row from its two ends towards the middle, each one
    // centred on the row's middle line; what is left between is the flexible part.
    struct Lane {
        int middle;
        int left;
        int right;

        explicit Lane(const QRect& row);
        QRect fromLeft(QSize size, int gap);
        QRect fromRight(QSize size, int gap);
        int room() const;
    };

    RowLook();
    ~RowLook();

    // The fonts for the view's font, made anew when it changes.
    const Fonts& fonts(const QFont& font) const;
    // The width of a detail text in the detail font.
    int detailWidth(const Fonts& fonts, const QString& detail) const;
    ItemTextWidths& itemTextWidths() const;
    // The frame of a tick box: at least `side` square, and as large as the
    // style's indicator, which is drawn centred in it.
    QSize checkFrame(const QStyleOptionViewItem& option, int side) const;

    // The style's own check indicator in the frame, from the row's check
    // state, showing the pointer over the control and a press on it.
    void paintCheck(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QRect& frame, RowControls::Hit control) const;
    // Whether the view asks for the ring around this row: only while the
    // keyboard moves the current row.
    static bool showsFocusRing(const QStyleOptionViewItem& option);
    // The style's ring around the area, when the view asks for it.
    static void paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRect& area);
    // The faint wash under a button the pointer is over.
    static void paintButtonWash(QPainter& painter, const QRect& rect, const QPalette& palette);

    // The view showing the row, when it tells the delegate what it knows:
    // the control under the pointer, the one held down (Hit::none without
    // such a view) and the turn of a folding category's chevron.
    static const RowControls::ViewState* viewState(const QStyleOptionViewItem& option);
    static RowControls::Hit hovered(const QStyleOptionViewItem& option, const QModelIndex& index);
    static RowControls::Hit pressed(const QStyleOptionViewItem& option, const QModelIndex& index);
    static std::optional<double> foldTurn(const QStyleOptionViewItem& option, Category category);

    static const QStyle* styleOf(const QStyleOptionViewItem& option);
    static QSize square(int side);
    // A square of the side centred in the frame.
    static QRect centred(const QRect& frame, int side);
    // Whether the point falls on the control or a little slack around it, so
    // that a click at its edge counts.
    static bool near(const QRect& control, const QPoint& point);

private:
    QSize checkIndicatorSize(const QStyleOptionViewItem& option) const;

    mutable std::unique_ptr<Fonts> fonts_;
    // Whether a detail wraps is then a comparison.
    mutable QHash<QString, int> detailWidths_;
    mutable ItemTextWidths itemTextWidths_;
    mutable struct {
        const QStyle* style = nullptr;
        int dpi = 0;
        QSize size;
    } indicator_;
};
