#pragma once

#include "model/Disposal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QUuid>
#include <optional>

// One finished cleanup, kept in the history that the history sheet lists and
// that the "freed so far" figure sums. Identified by its id; it has no equality.
struct HistoryEntry {
    QUuid id = QUuid::createUuid();
    QDateTime date;          // when the cleanup finished
    qint64 bytes = 0;        // bytes credited to the cleanup
    qint64 count = 0;        // items removed
    Disposal disposal = Disposal::permanently; // stored as "movedToTrash"
    // Of `bytes`, what emptying the Trash freed for good, also in a cleanup
    // that moved the other items to the Trash.
    qint64 emptiedTrashBytes = 0;

    // The stored form: one JSON array of objects with the keys "id" (upper-case
    // UUID text), "date" (seconds since 1 January 2001 UTC, with fraction),
    // "bytes", "count", "movedToTrash" and "emptiedTrashBytes" (absent in
    // histories of earlier versions: nothing emptied). None when a date cannot
    // be written.
    static std::optional<QByteArray> encodeList(const QList<HistoryEntry>& entries);
    // None when the data are not such an array: a missing key or a value of
    // another type in any object makes the whole array unreadable. Entries
    // whose figures cannot be true are left out: bytes or a count below zero
    // or beyond belief, a date before 1970 or after 2199.
    static std::optional<QList<HistoryEntry>> decodeList(const QByteArray& data);
};
