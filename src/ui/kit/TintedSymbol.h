#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// A symbol drawn in one colour, for the places that colour a symbol by its
// meaning (a green shield once access is granted, the accent colour of a
// header, the dimmed remove button of a list row): the symbol's shape, from
// the theme or drawn, filled with the colour.
namespace TintedSymbol {

// Where the shape comes from. A theme's device and application icons are
// pictures in colours of their own, whose outline alone shows nothing (a
// drive is a plain rectangle): such symbols take the drawn stand-in.
enum class Shape { theme, drawn };

QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio,
               Shape shape = Shape::theme);

}
