#pragma once

#include <QStringList>
#include <QUuid>

// A fresh identifier per summary makes every cleanup its own alert.
struct DeleteSummary {
    DeleteSummary(int deletedCount, qint64 deletedBytes, bool movedToTrash, QStringList errors, qint64 measuredFreed,
                  bool includedDocker);

    QUuid id;
    int deletedCount;
    qint64 deletedBytes;
    bool movedToTrash;
    QStringList errors;
    qint64 measuredFreed; // free space after minus before; may be negative
    bool includedDocker;
};
