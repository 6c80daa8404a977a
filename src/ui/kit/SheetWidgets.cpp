/*
 * Builds widgets already set up for sheets: labels in a tone, buttons that never become the
 * default on focus, and the headline font.
 */
#include "SheetWidgets.h"

#include "StandardButton.h"

#include <QLabel>
#include <QPushButton>

namespace SheetWidgets {

QLabel* label(const QString& text, TextStyles::Tone tone, bool wrap, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so names from outside are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    TextStyles::setTone(label, tone);
    return label;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* button = new StandardButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

QFont headline(const QFont& base)
{
    return TextStyles::semibold(base);
}

}
