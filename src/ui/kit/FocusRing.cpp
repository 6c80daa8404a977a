#include "FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace {
constexpr double edgeWidth = 2;
constexpr double edgeRadius = 4;
}

namespace FocusRing {

bool shown(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paint(QPainter& painter, const QStyleOption& option, const QRect& rect, const QColor& background,
           const QColor& ink, const QWidget* widget)
{
    QStyleOptionFocusRect ring;
    ring.QStyleOption::operator=(option);
    ring.rect = rect;
    ring.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    ring.backgroundColor = background;
    if (ink.isValid())
        ring.palette.setColor(QPalette::Highlight, ink);
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &ring, &painter, widget);

    // Styles draw that ring faintly (Fusion: a pale wash inside a thin
    // translucent edge), so faintly that it vanishes on a filled button, a
    // tinted bar or a borderless button: a solid edge in the ring's colour
    // makes it plain on every control.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring.palette.color(QPalette::Highlight), edgeWidth));
    const double inset = edgeWidth / 2;
    painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), edgeRadius, edgeRadius);
    painter.restore();
}

void paint(QPainter& painter, const QWidget* widget, const QRect& rect, const QColor& background, const QColor& ink)
{
    if (!shown(widget))
        return;
    QStyleOption option;
    option.initFrom(widget);
    paint(painter, option, rect, background, ink, widget);
}

}
