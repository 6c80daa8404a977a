/*
 * Turns why the focus came in into the ring's state: keyboard reasons show it, a click hides it,
 * and others leave it as it was.
 */
#include "FocusRingState.h"

void FocusRingState::focusIn(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: shown_ = true; break;
    case Qt::MouseFocusReason: shown_ = false; break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
    case Qt::OtherFocusReason:
    case Qt::NoFocusReason: break;
    }
}
