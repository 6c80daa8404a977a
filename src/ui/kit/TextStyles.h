#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

// The interface's text styles, derived from the widget's own font so that
// they follow the desktop's font size: caption and caption 2 for small print
// (tile labels, the legend), title for the headings of empty states; and the
// dimmed foregrounds for secondary and tertiary text.
namespace TextStyles {
QFont caption(const QFont& base);
QFont caption2(const QFont& base);
QFont title(const QFont& base);
QFont semibold(QFont font);
// The base font at `factor` times its size, never below `minimumPoints`:
// every larger or smaller text takes its size from here, whether the desktop
// sizes its font in points or in pixels.
QFont scaled(const QFont& base, double factor, double minimumPoints = 0);
// The fixed-width face at the size of `sized`.
QFont monospaced(const QFont& sized);

enum class Tone { primary, secondary, tertiary };
QColor color(const QPalette& palette, Tone tone);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The one way to dim a widget's text (a label's, a drawn label's, a
// button's): its text colours become the tone of the colours it inherits, and
// stay so when the palette changes (a desktop turning dark while the window
// is open). Setting the primary tone undoes it.
void setTone(QWidget* widget, Tone tone);
}
