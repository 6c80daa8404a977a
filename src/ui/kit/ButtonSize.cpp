#include "ButtonSize.h"

#include <QPushButton>

namespace ButtonSize {

void makeLarge(QPushButton* button, double scale)
{
    if (scale != 1.0) {
        QFont font = button->font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        button->setFont(font);
    }
    const int height = button->sizeHint().height();
    button->setMinimumHeight(int(height * 1.25));
}

}
