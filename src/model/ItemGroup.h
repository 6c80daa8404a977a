#pragma once

#include "CleanItem.h"

#include <QList>

// The items of one category as the results list shows them, with their total
// (a sum that holds at the largest count instead of wrapping).
struct ItemGroup {
    Category category;
    QList<CleanItem> items;

    int id() const;
    qint64 totalSize() const;
};
