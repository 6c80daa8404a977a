/*
 * A StandardButton made flat, so the style paints its text with no bezel.
 */
#include "BorderlessButton.h"

BorderlessButton::BorderlessButton(const QString& text, QWidget* parent) : StandardButton(text, parent)
{
    setFlat(true);
}
