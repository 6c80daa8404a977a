#pragma once

#include "Disposal.h"

#include <QStringList>
#include <QUuid>

// A fresh identifier per summary makes every cleanup its own alert.
struct DeleteSummary {
    DeleteSummary(int deletedCount, qint64 deletedBytes, Disposal disposal, QStringList errors, qint64 measuredFreed,
                  bool includedDocker, qint64 emptiedTrashBytes = 0);

    QUuid id;
    int deletedCount;
    qint64 deletedBytes;
    Disposal disposal; // where what the cleanup removed went: moved to the Trash, or deleted
    QStringList errors;
    qint64 measuredFreed; // free space after minus before; may be negative
    bool includedDocker;
    // Of deletedBytes, what emptying the Trash freed for good: the space is
    // free whatever else went to the Trash.
    qint64 emptiedTrashBytes;
};
