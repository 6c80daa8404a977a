/*
 * Paints the stock button, then the kit's focus ring one pixel inside its edge, passing the window
 * colour when flat and the button colour otherwise.
 */
#include "StandardButton.h"

#include "FocusRing.h"

#include <QPainter>

StandardButton::StandardButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void StandardButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    FocusRing::paint(painter, this, rect().adjusted(1, 1, -1, -1),
                     palette().color(isFlat() ? QPalette::Window : QPalette::Button));
}
