#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// A symbol drawn in one colour, for every place that colours a symbol: by its
// meaning (a green shield once access is granted, the tint colour of a
// header), in the secondary tone (the search field's magnifier, the dimmed
// remove button of a list row) or in the text colour of a filled button. The
// symbol's shape, from the theme or drawn, filled with the colour.
namespace TintedSymbol {

// Where the shape comes from. A theme's device and application icons are
// pictures in colours of their own, whose outline alone shows nothing (a
// drive is a plain rectangle): such symbols take the drawn stand-in.
enum class Shape { theme, drawn };

QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio,
               Shape shape = Shape::theme);

// An icon already chosen (a button's) in the colour, filling `size`.
QPixmap pixmap(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio);

}
