#include "FocusRing.h"

#include <QWidget>

namespace FocusRing {

bool shown(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

}
