#include "TintedSymbol.h"

#include "Symbols.h"

#include <QPainter>

namespace TintedSymbol {

QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio, Shape shape)
{
    const QIcon icon = shape == Shape::drawn ? Symbols::drawnIcon(symbol) : Symbols::icon(symbol);
    return pixmap(icon, QSize(side, side), color, devicePixelRatio);
}

QPixmap pixmap(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap tinted(size * devicePixelRatio);
    tinted.setDevicePixelRatio(devicePixelRatio);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    // The whole size, as a label showing the icon at that size would: a theme
    // that has the icon only smaller paints it smaller when asked to paint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), size), icon.pixmap(size, devicePixelRatio));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), color);
    return tinted;
}

}
