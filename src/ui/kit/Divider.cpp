/*
 * Fills its one-pixel height with the text colour at the divider opacity, read from the palette at
 * each paint so it follows palette changes.
 */
#include "Divider.h"

#include "Alpha.h"

#include <QPainter>

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Alpha::faded(palette().color(QPalette::WindowText), Alpha::divider));
}
