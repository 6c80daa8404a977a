#pragma once

#include <QColor>

class QPainter;
class QRect;
class QStyleOption;
class QWidget;

// The ring that shows where the keyboard's focus is, drawn by the style
// (QStyle::PE_FrameFocusRect) as it draws it around any focused control, for
// the controls and rows the interface draws itself.
namespace FocusRing {

// As the toolkit's own styles do: the ring shows where the keyboard put the
// focus, not on whatever holds it when the window opens or after a click.
bool shown(const QWidget* widget);

// The ring around `rect`, over `background`. On a fill of the tint colour
// (a prominent button, a checked segment) the ring that styles draw in the
// tint colour would vanish: `ink`, the colour of the text on that fill,
// takes its place.
void paint(QPainter& painter, const QStyleOption& option, const QRect& rect, const QColor& background,
           const QColor& ink = QColor(), const QWidget* widget = nullptr);

// The ring around `rect` of the widget, when shown(widget).
void paint(QPainter& painter, const QWidget* widget, const QRect& rect, const QColor& background,
           const QColor& ink = QColor());

}
