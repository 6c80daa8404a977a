#pragma once

#include "CleanItem.h"

#include <QList>

struct ItemGroup {
    Category category;
    QList<CleanItem> items;

    int id() const;
    qint64 totalSize() const;
};
