/*
 * Shows one symbol as a pixmap tinted with the palette's highlight colour and rebuilds it on every
 * palette change. The fixed size policy keeps the label at the pixmap's size.
 */
#include "TintedSymbolLabel.h"

#include <QEvent>

TintedSymbolLabel::TintedSymbolLabel(const QString& symbol, int side, QWidget* parent, TintedSymbol::Shape shape)
    : QLabel(parent), symbol_(symbol), side_(side), shape_(shape)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    draw();
}

void TintedSymbolLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        draw();
    QLabel::changeEvent(event);
}

void TintedSymbolLabel::draw()
{
    setPixmap(TintedSymbol::pixmap(symbol_, side_, palette().color(QPalette::Highlight), devicePixelRatioF(), shape_));
}
