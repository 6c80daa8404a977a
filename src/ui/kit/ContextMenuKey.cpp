#include "ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

void ContextMenuKey::install()
{
    if (!qApp->findChild<ContextMenuKey*>(QString(), Qt::FindDirectChildrenOnly))
        qApp->installEventFilter(new ContextMenuKey(qApp));
}

bool ContextMenuKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    // Where the menu key's request points: the text cursor of a field, else
    // the widget's corner; a view places the menu at its current item itself.
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
    QApplication::sendEvent(widget, &request);
    return true;
}
