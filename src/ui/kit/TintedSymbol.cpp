#include "TintedSymbol.h"

#include "Symbols.h"

#include <QPainter>

namespace TintedSymbol {

QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio, Shape shape)
{
    QPixmap tinted(QSize(side, side) * devicePixelRatio);
    tinted.setDevicePixelRatio(devicePixelRatio);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    const QIcon icon = shape == Shape::drawn ? Symbols::drawnIcon(symbol) : Symbols::icon(symbol);
    // The whole side, as a label showing the icon at that size would: a theme
    // that has the icon only smaller paints it smaller when asked to paint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, side, side), icon.pixmap(QSize(side, side), devicePixelRatio));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, side, side), color);
    return tinted;
}

}
