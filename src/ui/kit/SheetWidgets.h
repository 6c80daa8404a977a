#pragma once

#include "TextStyles.h"

#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Small pieces the sheets and the help window share.
namespace SheetWidgets {

// A plain-text label in a tone; `wrap` lets it take as many lines as it needs.
QLabel* label(const QString& text, TextStyles::Tone tone = TextStyles::Tone::primary, bool wrap = false,
              QWidget* parent = nullptr);

// A push button that Return never presses while it merely has the focus:
// Return belongs to the window's default button. Its focus shows beside the
// default's outline (a StandardButton).
QPushButton* button(const QString& text, QWidget* parent = nullptr);

// The font of headings such as a section title (the headline style).
QFont headline(const QFont& base);

}
