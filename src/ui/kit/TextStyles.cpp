/*
 * Derives scaled, monospaced and semibold fonts from a base font, and text colours dimmed from
 * WindowText. setTone attaches a ToneKeeper child, named so it can be found again, to a widget.
 * The keeper filters the widget's palette changes and rewrites its WindowText and ButtonText in
 * all three colour groups from the palette the widget inherits.
 */
#include "TextStyles.h"

#include "Alpha.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>
#include <algorithm>

namespace {

QColor dimmed(const QPalette& palette, float opacity)
{
    return Alpha::faded(palette.color(QPalette::WindowText), opacity);
}

// Keeps a widget's text colours in their tone when its palette changes.
class ToneKeeper final : public QObject {
public:
    // setTone finds an existing keeper by this object name.
    static inline const QString name = QStringLiteral("pulvo_tone");

    ToneKeeper(QWidget* widget, TextStyles::Tone tone) : QObject(widget), widget_(widget), tone_(tone)
    {
        setObjectName(name);
        widget->installEventFilter(this);
        apply();
    }

    void setTone(TextStyles::Tone tone)
    {
        tone_ = tone;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // applying_ ignores the PaletteChange that apply()'s own setPalette sends, which would
        // otherwise recurse.
        if (watched == widget_ && event->type() == QEvent::PaletteChange && !applying_)
            apply();
        // Returning false lets the widget still handle every event itself.
        return false;
    }

private:
    void apply()
    {
        applying_ = true;
        QPalette palette = widget_->palette();
        // The tone is taken from the colours the widget inherits, never from
        // the ones set here before, so that tones do not compound.
        QPalette inherited = widget_->parentWidget() ? widget_->parentWidget()->palette()
                                                     : QApplication::palette(widget_);
        // Each group is computed from the inherited palette's own colours for that group, so
        // disabled text is dimmed from the disabled colour.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            inherited.setCurrentColorGroup(group);
            const QColor ink = TextStyles::color(inherited, tone_);
            palette.setColor(group, QPalette::WindowText, ink);
            palette.setColor(group, QPalette::ButtonText, ink);
        }
        widget_->setPalette(palette);
        applying_ = false;
    }

    QWidget* widget_;
    TextStyles::Tone tone_;
    bool applying_ = false;
};

}

namespace TextStyles {

QFont scaled(const QFont& base, double factor, double minimumPoints)
{
    QFont font = base;
    // Point-sized fonts scale in points. Pixel-sized fonts scale in pixels, with the minimum
    // converted at 4/3 px per point. For example, caption2 on a 12 px font gives round(9.6) = 10
    // against int(9.33) = 9, so 10 px.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(std::max(minimumPoints, base.pointSizeF() * factor));
    else
        font.setPixelSize(std::max({1, int(minimumPoints * 4 / 3), qRound(base.pixelSize() * factor)}));
    return font;
}

QFont monospaced(const QFont& sized)
{
    // The size stays in the unit it was given in, points or pixels.
    QFont font = sized;
    font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    font.setStyleHint(QFont::Monospace);
    return font;
}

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
    // A 10 pt base gives 13.5 pt; a 7 pt base is raised to the 11 pt minimum.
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
    // Primary falls through to the plain WindowText.
    case Tone::primary: break;
    }
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return dimmed(palette, Alpha::secondaryText);
}

QColor tertiary(const QPalette& palette)
{
    return dimmed(palette, Alpha::tertiaryText);
}

void setTone(QWidget* widget, Tone tone)
{
    // Without a meta-object of its own the keeper is found by its name.
    if (auto* keeper = widget->findChild<QObject*>(ToneKeeper::name, Qt::FindDirectChildrenOnly)) {
        static_cast<ToneKeeper*>(keeper)->setTone(tone);
        return;
    }
    // Primary on a widget without a keeper needs nothing. With a keeper, primary stays attached
    // and keeps WindowText equal to the inherited colour.
    if (tone != Tone::primary)
        new ToneKeeper(widget, tone);
}

}
