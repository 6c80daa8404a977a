/*
 * Gives the button link-coloured text in active and inactive windows. The disabled group keeps the
 * palette's own disabled text colour.
 */
#include "LinkButton.h"

LinkButton::LinkButton(const QString& text, QWidget* parent) : ToolButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::Link));
    setPalette(palette);
}
