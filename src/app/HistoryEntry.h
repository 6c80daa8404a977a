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

    // Whether the cleanup moved anything to the Trash: one with the Trash on
    // that only emptied the Trash deleted all it removed.
    [[nodiscard]] bool movedToTrash() const
    {
        return disposal == Disposal::toTrash && !(emptiedTrashBytes > 0 && bytes <= emptiedTrashBytes);
    }

    // The stored form: one JSON array of objects with the keys "id" (upper-case
    // UUID text), "date" (seconds since 1 January 2001 UTC, with fraction),
    // "bytes", "count", "movedToTrash" and "emptiedTrashBytes" (absent in
    // histories of earlier versions: nothing emptied). None when a date cannot
    // be written.
    static std::optional<QByteArray> encodeList(const QList<HistoryEntry>& entries);
    // What stored data read as: the entries that could be read, in order, and
    // how many elements could not.
    struct Decoded {
        QList<HistoryEntry> entries;
        qsizetype skipped = 0;
    };
    // None when the data are not shaped as one JSON array. An element that
    // cannot be read is skipped, the others are still the history: one that
    // does not parse (a hand-written Infinity), is no object, lacks a key or
    // holds a value of another type (a text for a number, a fraction for an
    // integer, null, an id that is no UUID), and an entry whose figures
    // cannot be true: bytes or a count below zero or beyond belief, a date
    // before 1970 or after 2199.
    static std::optional<Decoded> decodeList(const QByteArray& data);
};
