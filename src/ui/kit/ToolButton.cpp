/*
 * An auto-raised tool button painted by the style with its focus flag cleared. The kit's focus
 * ring is then drawn over the whole rect, using the colour of the button's background role.
 */
#include "ToolButton.h"

#include "FocusRing.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

ToolButton::ToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The kit's ring in place of the style's faint one.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    FocusRing::paint(painter, this, rect(), palette().color(backgroundRole()));
}
