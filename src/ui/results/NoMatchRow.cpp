/*
 * Draws the one row that stands in for the sections when the filters leave nothing to show. It
 * paints the focus ring, then ResultsModel::noMatchText in the secondary text colour, elided at
 * the right inside the side margins. The row has no controls, so its control rect, hit, tooltip
 * and key control are all empty or Hit::none.
 */
#include "NoMatchRow.h"

#include "ResultsModel.h"
#include "RowLook.h"
#include "ui/kit/TextStyles.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

constexpr int noMatchPadY = 10;

}

using Hit = RowControls::Hit;

NoMatchRow::NoMatchRow(const RowLook& look, const QStyleOptionViewItem& option) : look_(look), option_(option)
{
}

int NoMatchRow::height(int) const
{
    // The width is ignored: the row is one text line tall, plus 10 pixels above and below.
    return look_.fonts(option_.font).textHeight + 2 * noMatchPadY;
}

void NoMatchRow::paint(QPainter& painter) const
{
    const QStyleOptionViewItem& option = option_;
    RowLook::paintFocusRing(painter, option, option.rect);
    painter.setFont(option.font);
    painter.setPen(TextStyles::secondary(option.palette));
    const QRect text = option.rect.adjusted(RowLook::sideMargin, 0, -RowLook::sideMargin, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     option.fontMetrics.elidedText(ResultsModel::noMatchText(), Qt::ElideRight, text.width()));
}

QRect NoMatchRow::controlRect(Hit) const
{
    return {};
}

Hit NoMatchRow::hitAt(const QPoint&) const
{
    return Hit::none;
}

QString NoMatchRow::toolTipAt(const QPoint&) const
{
    return {};
}

Hit NoMatchRow::keyControl() const
{
    return Hit::none;
}
