/*
 * Collects a window's focusable widgets in one depth-first walk. The walk visits a widget's layout
 * items in layout order before its remaining children, then chains the widgets pairwise with
 * QWidget::setTabOrder.
 */
#include "TabOrder.h"

#include <QLayout>
#include <QList>
#include <QSet>
#include <QWidget>

namespace {

class TabStops {
public:
    explicit TabStops(QWidget* root) : root_(root) { add(root); }

    const QList<QWidget*>& inOrder() const { return stops_; }

private:
    void add(QWidget* widget)
    {
        // seen_ stops a widget reached both through a layout and as a child from being added
        // twice. Separate windows parented under root, such as dialogs, are skipped along with
        // their contents.
        if (seen_.contains(widget) || (widget != root_ && widget->isWindow()))
            return;
        seen_.insert(widget);
        // A control that hands its focus to another is reached through that one.
        if (widget != root_ && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops_.append(widget);
        if (QLayout* layout = widget->layout())
            addLayout(layout);
        // Children not placed by this widget's layout come after it, in the order the children
        // list gives; ones already reached through the layout are skipped.
        for (QObject* child : widget->children())
            if (auto* inner = qobject_cast<QWidget*>(child))
                add(inner);
    }

    void addLayout(QLayout* layout)
    {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* widget = item->widget())
                add(widget);
            else if (QLayout* inner = item->layout())
                addLayout(inner);
        }
    }

    QWidget* root_;
    QList<QWidget*> stops_;
    QSet<QWidget*> seen_;
};

}

namespace TabOrder {

void followLayout(QWidget* root)
{
    const TabStops found(root);
    const QList<QWidget*>& stops = found.inOrder();
    // Links each pair (0, 1), (1, 2) and so on. With fewer than two stops nothing changes.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}
