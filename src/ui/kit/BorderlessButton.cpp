#include "BorderlessButton.h"

#include "FocusRing.h"

#include <QPainter>

BorderlessButton::BorderlessButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFlat(true);
}

void BorderlessButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    FocusRing::paint(painter, this, rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Window));
}
