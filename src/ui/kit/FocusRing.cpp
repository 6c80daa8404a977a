#include "FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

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
