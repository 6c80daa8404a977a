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
enum class Tone { primary, secondary, tertiary };
QColor color(const QPalette& palette, Tone tone);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The foreground of a label or button set to the secondary tone.
void setSecondary(QWidget* widget);
}
