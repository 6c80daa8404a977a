#pragma once

#include <QAccessibleWidget>
#include <QHash>

// A widget that assistive tools read as a list of items that are no widgets
// of their own (a map's tiles, a list's rows). An item's interface is made
// when first asked for, one for each place in the list, and reads the widget
// each time it is asked, so it stands for whatever item the widget now shows
// there; they go with the list's interface.
class ItemListAccessible : public QAccessibleWidget {
public:
    explicit ItemListAccessible(QWidget* widget);
    ~ItemListAccessible() override;

    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    // The interface of the item at `index`, within childCount(); the list owns it.
    virtual QAccessibleInterface* makeItem(int index) const = 0;

private:
    mutable QHash<int, QAccessible::Id> items_;
    mutable QHash<QAccessible::Id, int> places_;
};
