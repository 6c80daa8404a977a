/*
 * Renders a symbol as a one-colour silhouette. The icon is painted into a transparent pixmap sized
 * for the device pixel ratio (side 16 at ratio 2 gives 32×32), then a `SourceIn` fill replaces
 * every painted pixel's colour while keeping its alpha.
 */
#include "TintedSymbol.h"

#include "Symbols.h"

#include <QPainter>

namespace TintedSymbol {

QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio)
{
    QPixmap shape(QSize(side, side) * devicePixelRatio);
    shape.setDevicePixelRatio(devicePixelRatio);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    Symbols::icon(symbol).paint(&painter, QRect(0, 0, side, side));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, side, side), color);
    return shape;
}

}
