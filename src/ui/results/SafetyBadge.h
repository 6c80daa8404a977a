#pragma once

#include "model/Safety.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSize>

class QPainter;

// A safety level as a small coloured capsule: the level's label in its colour
// on a faint wash of the same colour. It always shows its whole label; the row
// that holds it gives way around it.
namespace SafetyBadge {

// The level's colour: green, blue, teal or orange.
QColor color(Safety safety);
// The label's colour: the level's colour, made just as much lighter (on dark
// palettes) or darker (on light ones) as small print needs to stand out
// from the badge's wash.
QColor textColor(Safety safety, const QPalette& palette);
// The label's font: small print, semibold.
QFont font(const QFont& base);
// The capsule's size for the label in that font.
QSize size(Safety safety, const QFont& base);
// Paints the capsule filling the rectangle.
void paint(QPainter& painter, const QRectF& rect, Safety safety, const QFont& base, const QPalette& palette);

}
