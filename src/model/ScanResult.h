#pragma once

#include "CleanItem.h"

#include <QList>
#include <QStringList>

// What one scan hands back to the application: its items, the warnings to
// show above them, and whether Full Disk Access would show more.
struct ScanResult {
    QList<CleanItem> items;
    QStringList warnings;
    bool needsFullDiskAccess = false;
};
