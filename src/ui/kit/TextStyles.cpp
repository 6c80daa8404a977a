#include "TextStyles.h"

#include <QWidget>
#include <algorithm>

namespace {

QFont scaled(const QFont& base, double factor, double minimum)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(std::max(minimum, base.pointSizeF() * factor));
    else
        font.setPixelSize(int(std::max(minimum * 4 / 3, base.pixelSize() * factor)));
    return font;
}

QColor dimmed(const QPalette& palette, double opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

}

namespace TextStyles {

QFont caption(const QFont& base)
{
    return scaled(base, 0.85, 7.5);
}

QFont caption2(const QFont& base)
{
    return scaled(base, 0.8, 7);
}

QFont title(const QFont& base)
{
    return semibold(scaled(base, 1.35, 11));
}

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor color(const QPalette& palette, Tone tone)
{
    switch (tone) {
    case Tone::secondary: return secondary(palette);
    case Tone::tertiary: return tertiary(palette);
    case Tone::primary: break;
    }
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return dimmed(palette, 0.62);
}

QColor tertiary(const QPalette& palette)
{
    return dimmed(palette, 0.38);
}

void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    const QColor dim = secondary(palette);
    palette.setColor(QPalette::WindowText, dim);
    palette.setColor(QPalette::ButtonText, dim);
    widget->setPalette(palette);
}

}
