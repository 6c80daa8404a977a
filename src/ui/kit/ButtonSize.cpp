/*
 * Enlarges a push button by scaling its font first, then setting a minimum height a quarter above
 * the natural one.
 */
#include "ButtonSize.h"

#include "TextStyles.h"

#include <QPushButton>

namespace ButtonSize {

void makeLarge(QPushButton* button, double scale)
{
    if (scale != 1.0)
        button->setFont(TextStyles::scaled(button->font(), scale));
    // The height is measured after the font change, so a button hinted 28 high gets at least 35.
    const int height = button->sizeHint().height();
    button->setMinimumHeight(int(height * 1.25));
}

}
