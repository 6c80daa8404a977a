/*
 * Paints a safety level as a rounded capsule and measures it. `size` takes the label's width and
 * height in a semibold caption font plus padding. `paint` fills a faint wash of the level's colour
 * and draws the label on it. The label's ink comes from `textColor`, which blends the wash over
 * the palette's base colour and then steps the level's colour lighter or darker until its contrast
 * with that blend reaches 4.5 or it runs out of steps.
 */
#include "SafetyBadge.h"

#include "ui/kit/Alpha.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Padding in pixels around the label, added on both sides by size, so a badge is 14 wider and 4
// taller than its text.
constexpr double padX = 7;
constexpr double padY = 2;

SystemColor named(Safety safety)
{
    switch (safety) {
    case Safety::regenerable: return SystemColor::green;
    case Safety::discarded: return SystemColor::blue;
    case Safety::temporary: return SystemColor::teal;
    case Safety::review: return SystemColor::orange;
    }
    // Reached only for a value outside the four levels listed above.
    return SystemColor::gray;
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor& color)
{
    // Each sRGB channel is made linear: values at or below 0.04045 are divided by 12.92, and
    // larger ones follow the 2.4 power curve.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for equal luminance to 21 for white on black, (1 + 0.05) / (0 + 0.05),
    // whichever colour is passed first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What small print needs to be read comfortably.
constexpr double minimumContrast = 4.5;

}

namespace SafetyBadge {

QColor color(Safety safety)
{
    return SystemColors::color(named(safety));
}

QFont font(const QFont& base)
{
    return TextStyles::semibold(TextStyles::caption2(base));
}

QSize size(Safety safety, const QFont& base)
{
    const QFontMetricsF metrics(font(base));
    // Rounded up so the label is never clipped, e.g. an advance of 40.2 becomes 40.2 + 14 = 54.2
    // and then 55.
    const double width = std::ceil(metrics.horizontalAdvance(SafetyInfo::label(safety)) + 2 * padX);
    const double height = std::ceil(metrics.height() + 2 * padY);
    return QSize(int(width), int(height));
}

QColor textColor(Safety safety, const QPalette& palette)
{
    // The wash over the list's background, which the label must stand out from.
    const QColor ground = palette.color(QPalette::Base);
    const QColor hue = color(safety);
    const double washOpacity = Alpha::badgeWash;
    // Mixes the hue over the ground channel by channel at the wash's opacity, giving the colour
    // the label will actually sit on.
    const QColor wash = QColor::fromRgbF(float(hue.redF() * washOpacity + ground.redF() * (1 - washOpacity)),
                                         float(hue.greenF() * washOpacity + ground.greenF() * (1 - washOpacity)),
                                         float(hue.blueF() * washOpacity + ground.blueF() * (1 - washOpacity)));
    // A base darker than half luminance means the ink must grow lighter to stand out, otherwise
    // darker.
    const bool darkGround = luminance(ground) < 0.5;
    QColor ink = hue;
    // Each step changes the colour by 10%, for at most 12 steps, so the loop ends even when the
    // target contrast is never reached.
    for (int step = 0; step < 12 && contrast(ink, wash) < minimumContrast; ++step)
        ink = darkGround ? ink.lighter(110) : ink.darker(110);
    return ink;
}

void paint(QPainter& painter, const QRectF& rect, Safety safety, const QFont& base, const QPalette& palette)
{
    const QColor ink = color(safety);
    const QColor wash = Alpha::faded(ink, Alpha::badgeWash);
    // A radius of half the height turns both ends into full semicircles.
    const double radius = rect.height() / 2;
    // The save and restore keep the caller's pen, brush, font and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setFont(font(base));
    painter.setPen(textColor(safety, palette));
    painter.drawText(rect, Qt::AlignCenter, SafetyInfo::label(safety));
    painter.restore();
}

}
