/*
 * Makes item interfaces lazily. child() builds one for an index on first request, registers it,
 * and records the index and its id in two maps, so a later child() returns the same interface and
 * indexOfChild() can answer from the id. The destructor deletes every interface that was made.
 */
#include "ItemListAccessible.h"

ItemListAccessible::ItemListAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::List) {}

ItemListAccessible::~ItemListAccessible()
{
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* ItemListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto made = items_.constFind(index); made != items_.constEnd())
        return QAccessible::accessibleInterface(*made);
    QAccessibleInterface* item = makeItem(index);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
    items_.insert(index, id);
    places_.insert(id, index);
    return item;
}

int ItemListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    const auto place = places_.constFind(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)));
    // An item made when the list was longer answers -1 once its place lies at or past
    // childCount().
    return place != places_.constEnd() && *place < childCount() ? *place : -1;
}
