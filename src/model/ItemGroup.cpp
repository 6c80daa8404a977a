/*
 * Gives a group's category id and its items' total, summed through ByteSum::add.
 */
#include "ItemGroup.h"

#include "ByteSum.h"

int ItemGroup::id() const
{
    return CategoryInfo::raw(category);
}

qint64 ItemGroup::totalSize() const
{
    qint64 total = 0;
    for (const CleanItem& item : items)
        total = ByteSum::add(total, item.size);
    return total;
}
