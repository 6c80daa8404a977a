/*
 * A label showing a tinted symbol pixmap at a fixed size. It is drawn in the constructor and again
 * on each palette change, taking the colour for `role_` and the widget's current device pixel
 * ratio.
 */
#include "TintedSymbolLabel.h"

#include "TintedSymbol.h"

#include <QEvent>

TintedSymbolLabel::TintedSymbolLabel(const QString& symbol, int side, QWidget* parent, QPalette::ColorRole role)
    : QLabel(parent), symbol_(symbol), side_(side), role_(role)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    draw();
}

void TintedSymbolLabel::changeEvent(QEvent* event)
{
    // A palette change may alter the colour for `role_`, so the pixmap is rendered again.
    if (event->type() == QEvent::PaletteChange)
        draw();
    QLabel::changeEvent(event);
}

void TintedSymbolLabel::draw()
{
    setPixmap(TintedSymbol::pixmap(symbol_, side_, palette().color(role_), devicePixelRatioF()));
}
