/*
 * Paints the whole button by hand. It draws a rounded fill, darker while pressed and lighter under
 * the pointer, then the kit's ring, then the icon tinted in the text colour beside the text,
 * centred as one group. Enter and leave events keep the hover flag.
 */
#include "ProminentButton.h"

#include "FocusRing.h"
#include "TintedSymbol.h"

#include <QPainter>

ProminentButton::ProminentButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
    setAttribute(Qt::WA_Hover);
}

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : ProminentButton(QIcon(), text, parent) {}

void ProminentButton::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

QColor ProminentButton::fill() const
{
    // Until setFill() is called, the active highlight, so the fill stays the same when the window
    // is inactive.
    return fill_.value_or(palette().color(QPalette::Active, QPalette::Highlight));
}

void ProminentButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void ProminentButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the antialiased edge is not half cut off at the widget's border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = this->fill();
    QColor ink = Qt::white;
    if (!isEnabled()) {
        fill = palette().color(QPalette::Disabled, QPalette::Button);
        ink = palette().color(QPalette::Disabled, QPalette::ButtonText);
    } else if (isDown()) {
        fill = fill.darker(118);
    } else if (hovered_) {
        fill = fill.lighter(108);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    // The ring sits 2 pixels inside the fill. It is drawn in the text colour, so it stays visible
    // on the accent colour.
    FocusRing::paint(painter, this, rect().adjusted(2, 2, -2, -2), fill, ink);

    // The icon in the text's colour, then the text, centred together.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QSize iconSz = icon().isNull() ? QSize() : iconSize();
    const int gap = icon().isNull() ? 0 : 6;
    const int total = iconSz.width() + gap + textWidth;
    // A 60-wide group in a 100-wide button starts at x = 20.
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        painter.drawPixmap(QPoint(x, (height() - iconSz.height()) / 2),
                           TintedSymbol::pixmap(icon(), iconSz, ink, devicePixelRatioF()));
        x += iconSz.width() + gap;
    }
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
