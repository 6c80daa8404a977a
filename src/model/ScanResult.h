#pragma once

#include "CleanItem.h"

#include <QList>
#include <QStringList>

struct ScanResult {
    QList<CleanItem> items;
    QStringList warnings;
    bool needsFullDiskAccess = false;
};
