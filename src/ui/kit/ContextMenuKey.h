#pragma once

#include <QObject>

// Shift+F10 opens the context menu wherever the menu key does: keyboards
// without a menu key have no other way to it. Installed once on the
// application, it makes the key the keyboard's request for the context menu
// of the widget that has the focus, which goes on to its parents while none
// takes it, as the menu key's does.
class ContextMenuKey final : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
