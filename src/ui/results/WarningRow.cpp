/*
 * Lays out, measures and paints one warning row. `geometry` places the sign from the left and,
 * when there is one, the Grant button from the right through a Lane, and gives the text the room
 * left between them. `height` wraps the text in that room, and `paint` draws the focus ring, the
 * sign, the text and the style's push button. The button's hover, focus and press states come from
 * the view. `hitAt` and `controlRect` rebuild the same geometry from the option's rect, so the
 * button is hit where it was drawn.
 */
#include "WarningRow.h"

#include "RowLook.h"
#include "model/L10n.h"
#include "ui/kit/SystemColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

// Padding above and below the text. The sign is a square of warningIcon pixels, and warningSpacing
// is the gap after it.
constexpr int warningPadY = 6;
constexpr int warningIcon = 16;
constexpr int warningSpacing = 8;

// Both sizing and painting build the button from this option, so the measured size matches the
// drawn button.
QStyleOptionButton grantOption(const QStyleOptionViewItem& option)
{
    QStyleOptionButton button;
    button.text = L10n::text(QStringLiteral("Concedi"), QStringLiteral("Grant"));
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    button.direction = option.direction;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    return button;
}

QSize grantSize(const QStyleOptionViewItem& option)
{
    QStyleOptionButton button = grantOption(option);
    const QFontMetrics metrics(option.font);
    const QSize text(metrics.horizontalAdvance(button.text), metrics.height());
    // The style grows the bare text size by its own button margins and frame.
    return RowLook::styleOf(option)->sizeFromContents(QStyle::CT_PushButton, &button, text, option.widget);
}

// The warning's filled triangle: its yellow is part of what it says, so it
// is drawn in the named colour rather than taken from the icon theme.
void paintWarningSign(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The small inset keeps the 1.5-pixel outline inside the rect.
    const QRectF r = QRectF(rect).adjusted(0.5, 1, -0.5, -0.5);
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top());
    triangle.lineTo(r.right(), r.bottom());
    triangle.lineTo(r.left(), r.bottom());
    triangle.closeSubpath();
    const QColor yellow = SystemColors::color(SystemColor::yellow);
    painter.setPen(QPen(yellow, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(yellow);
    painter.drawPath(triangle);
    // The stroke is 13% of the triangle's width. The bar runs from 38% to 66% of its height and
    // the dot sits at 84%.
    QPen mark(Qt::white, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(mark);
    const double x = r.center().x();
    painter.drawLine(QPointF(x, r.top() + r.height() * 0.38), QPointF(x, r.top() + r.height() * 0.66));
    painter.drawPoint(QPointF(x, r.top() + r.height() * 0.84));
    painter.restore();
}

}

struct WarningRow::Geometry {
    QRect icon, text, grant;
};

using Hit = RowControls::Hit;

WarningRow::WarningRow(const QStyleOptionViewItem& option, const QModelIndex& index, QString text, bool grant)
    : option_(option), index_(index), text_(std::move(text)), grant_(grant)
{
}

WarningRow::Geometry WarningRow::geometry(const QRect& row) const
{
    RowLook::Lane lane(row);
    Geometry g;
    g.icon = lane.fromLeft(RowLook::square(warningIcon), warningSpacing);
    if (grant_)
        g.grant = lane.fromRight(grantSize(option_), warningSpacing + RowLook::minFlexible);
    // The text takes whatever width the lane has left, and the row's height less the padding,
    // never below zero.
    g.text = QRect(lane.left, row.top() + warningPadY, lane.room(), std::max(0, row.height() - 2 * warningPadY));
    return g;
}

int WarningRow::height(int width) const
{
    // Only widths matter here, so a rect of zero height at the origin is enough.
    const Geometry g = geometry(QRect(0, 0, width, 0));
    // A width of at least 1 still wraps when the lane leaves no room, and the very tall limit lets
    // every wrapped line be counted.
    const QRect text = QFontMetrics(option_.font).boundingRect(QRect(0, 0, std::max(1, g.text.width()), 100000),
                                                               Qt::TextWordWrap, text_);
    // The tallest of text, sign and button sets the height, e.g. two 16-pixel lines (32), the sign
    // (16) and a 22-pixel button give 32 + 12 = 44.
    const int content = std::max({text.height(), warningIcon, g.grant.height()});
    return content + 2 * warningPadY;
}

void WarningRow::paint(QPainter& painter) const
{
    const QStyleOptionViewItem& option = option_;
    const Geometry g = geometry(option.rect);
    RowLook::paintFocusRing(painter, option, option.rect);
    paintWarningSign(painter, g.icon);
    painter.setFont(option.font);
    painter.setPen(option.palette.color(QPalette::Text));
    painter.drawText(g.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text_);
    // Without a button, geometry leaves grant as a default rect, which is empty.
    if (g.grant.isEmpty())
        return;
    QStyleOptionButton button = grantOption(option);
    button.rect = g.grant;
    if (RowLook::hovered(option, index_) == Hit::grant)
        button.state |= QStyle::State_MouseOver;
    // Space and Return press the button of the focused row: it shows the focus too.
    if (RowLook::showsFocusRing(option))
        button.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    // While pressed, the button is drawn sunken instead of raised.
    if (RowLook::pressed(option, index_) == Hit::grant) {
        button.state |= QStyle::State_Sunken;
        button.state &= ~QStyle::State_Raised;
    }
    RowLook::styleOf(option)->drawControl(QStyle::CE_PushButton, &button, &painter, option.widget);
}

QRect WarningRow::controlRect(Hit control) const
{
    return control == Hit::grant ? geometry(option_.rect).grant : QRect();
}

Hit WarningRow::hitAt(const QPoint& point) const
{
    // The test uses the button's exact rect, with no slack around it.
    return controlRect(Hit::grant).contains(point) ? Hit::grant : Hit::none;
}

QString WarningRow::toolTipAt(const QPoint&) const
{
    return {};
}

Hit WarningRow::keyControl() const
{
    // Rows without a button give no key control.
    return grant_ ? Hit::grant : Hit::none;
}
