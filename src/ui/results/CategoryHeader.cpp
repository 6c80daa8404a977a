/*
 * Lays out and paints the head row of one results section, and says where its two controls lie and
 * which one a point is over. geometry() cuts the row from both ends of a RowLook::Lane: the box
 * and symbol from the left, then the chevron and totals from the right, and the title and subtitle
 * take what is left. paint, controlRect, hitAt and toolTipAt each work out that geometry again
 * from the same option and index, so the places that react to the pointer are the places drawn.
 * height() adds back the same gap that geometry() leaves empty at the top.
 */
#include "CategoryHeader.h"

#include "ResultsModel.h"
#include "RowLook.h"
#include "model/L10n.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

// Pixel sizes. Each frame/side pair is the room kept for a symbol and the smaller size it is drawn
// at inside that room, as with foldSide and foldIcon for the chevron.
constexpr int headerSpacing = 8;
constexpr int headerPadY = 6;
constexpr int headerBoxSide = 18;
constexpr int symbolFrame = 20;
constexpr int symbolSide = 18;
constexpr int foldSide = 20;
constexpr int foldIcon = 14;
constexpr int sectionGap = 12;
constexpr int firstGap = 4;

}

// The rectangles of one layout pass, in the same coordinates as option_.rect.
struct CategoryHeader::Geometry {
    QRect area, box, symbol, title, subtitle, totals, fold;
};

using Hit = RowControls::Hit;

CategoryHeader::CategoryHeader(const RowLook& look, const QStyleOptionViewItem& option, const QModelIndex& index,
                               const ItemGroup& group, bool collapsed)
    : look_(look), option_(option), index_(index), group_(group), collapsed_(collapsed)
{
}

int CategoryHeader::gap() const
{
    return index_.row() == 0 ? firstGap : sectionGap;
}

CategoryHeader::Geometry CategoryHeader::geometry() const
{
    const RowLook::Fonts& m = look_.fonts(option_.font);
    Geometry g;
    // The gap comes off the top of the row, so nothing is drawn or hit-tested inside it; height()
    // counts the same gap, so the row still fits.
    g.area = option_.rect.adjusted(0, gap(), 0, 0);
    RowLook::Lane lane(g.area);
    // Order matters: each fromLeft or fromRight takes from what the earlier calls left, so
    // lane.room() below is only what remains after all four.
    g.box = lane.fromLeft(look_.checkFrame(option_, headerBoxSide), headerSpacing);
    g.symbol = lane.fromLeft(RowLook::square(symbolFrame), headerSpacing);
    g.fold = lane.fromRight(RowLook::square(foldSide), headerSpacing);
    const int width = QFontMetrics(m.totals).horizontalAdvance(ResultsModel::totalsText(group_)) + 1;
    // The totals ask for headerSpacing + RowLook::minFlexible + headerSpacing beside them, where
    // the other parts ask for headerSpacing alone.
    g.totals = lane.fromRight(QSize(width, m.totalsHeight), headerSpacing + RowLook::minFlexible + headerSpacing);
    // Title and subtitle are stacked with one pixel between them and centred on the lane; with
    // heights 16 and 14 the block is 31, so top is middle − 15.
    const int top = lane.middle - (m.titleHeight + 1 + m.subtitleHeight) / 2;
    g.title = QRect(lane.left, top, lane.room(), m.titleHeight);
    g.subtitle = QRect(lane.left, top + m.titleHeight + 1, lane.room(), m.subtitleHeight);
    return g;
}

int CategoryHeader::height(int) const
{
    const RowLook::Fonts& m = look_.fonts(option_.font);
    // Content is the tallest of the stacked text, the symbol frame and the totals; with 16 + 1 +
    // 14 = 31 against 20, plus a section gap of 12 and 6 above and below, the row is 12 + 31 + 12
    // = 55. The width is not used.
    const int content = std::max({m.titleHeight + 1 + m.subtitleHeight, symbolFrame, m.totalsHeight});
    return gap() + content + 2 * headerPadY;
}

void CategoryHeader::paint(QPainter& painter) const
{
    const QStyleOptionViewItem& option = option_;
    const RowLook::Fonts& m = look_.fonts(option.font);
    const Geometry g = geometry();
    const QPalette& palette = option.palette;
    const QColor secondary = TextStyles::secondary(palette);
    RowLook::paintFocusRing(painter, option, g.area);

    look_.paintCheck(painter, option, index_, g.box, Hit::categoryBox);

    Symbols::icon(CategoryInfo::symbol(group_.category)).paint(&painter, RowLook::centred(g.symbol, symbolSide));

    painter.setFont(m.title);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.title).elidedText(CategoryInfo::title(group_.category), Qt::ElideRight,
                                                      g.title.width()));
    painter.setFont(m.subtitle);
    painter.setPen(secondary);
    painter.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.subtitle).elidedText(CategoryInfo::subtitle(group_.category), Qt::ElideRight,
                                                         g.subtitle.width()));
    painter.setFont(m.totals);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.totals, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, ResultsModel::totalsText(group_));

    if (RowLook::hovered(option, index_) == Hit::fold)
        RowLook::paintButtonWash(painter, g.fold, palette);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The chevron takes the alpha of the secondary text colour, so it is as faint as the subtitle.
    painter.setOpacity(secondary.alphaF());
    // Moved to the chevron's centre, so the rotation turns it in place; the icon is then drawn in
    // a square centred on the origin.
    painter.translate(QRectF(g.fold).center());
    // Pointing down when open, right when folded, and on its way while folding.
    const double turn = RowLook::foldTurn(option, group_.category).value_or(collapsed_ ? -90 : 0);
    if (turn != 0)
        painter.rotate(turn);
    Symbols::icon(QStringLiteral("chevron.down")).paint(&painter, QRect(-foldIcon / 2, -foldIcon / 2, foldIcon, foldIcon));
    painter.restore();
}

QRect CategoryHeader::controlRect(Hit control) const
{
    const Geometry g = geometry();
    if (control == Hit::categoryBox)
        return g.box;
    // Any other control gets an empty rectangle.
    return control == Hit::fold ? g.fold : QRect();
}

Hit CategoryHeader::hitAt(const QPoint& point) const
{
    // The box is tried before the chevron, so where the two near areas overlap, the box wins.
    for (Hit control : {Hit::categoryBox, Hit::fold}) {
        if (RowLook::near(controlRect(control), point))
            return control;
    }
    return Hit::none;
}

QString CategoryHeader::toolTipAt(const QPoint& point) const
{
    if (hitAt(point) != Hit::categoryBox)
        return {};
    // Only a fully checked category offers to deselect; partly checked or unchecked offers to
    // select all of it.
    return boxToolTip(index_.data(Qt::CheckStateRole).toInt() == Qt::Checked);
}

QString CategoryHeader::boxToolTip(bool allSelected)
{
    return allSelected
        ? L10n::text(QStringLiteral("Deseleziona la categoria"), QStringLiteral("Deselect the category"))
        : L10n::text(QStringLiteral("Seleziona tutta la categoria"), QStringLiteral("Select the whole category"));
}

Hit CategoryHeader::keyControl() const
{
    return Hit::categoryBox;
}
