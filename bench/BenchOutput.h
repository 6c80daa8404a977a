// The output of pulvo-bench: one JSON value per line on standard output.
#pragma once

#include "model/TrashContents.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace BenchOutput {

inline void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

inline void printLine(const QJsonObject& object)
{
    printLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// What the Trash item carries from `scan` to `delete`: each entry's name as
// percent-encoded bytes (names need not be UTF-8), and which file it was as
// decimal texts (a JSON number could not hold every 64-bit value).
inline QJsonArray trashEntriesJson(const QList<TrashContents::Entry>& entries)
{
    QJsonArray array;
    for (const TrashContents::Entry& entry : entries)
        array.append(QJsonObject{{"name", QString::fromLatin1(entry.name.toPercentEncoding())},
                                 {"device", QString::number(entry.device)},
                                 {"inode", QString::number(entry.inode)},
                                 {"changed", QString::number(entry.changed)}});
    return array;
}

inline QJsonObject trashContentsJson(const TrashContents& contents)
{
    return {{"entries", trashEntriesJson(contents.entries)},
            {"orphanRecords", trashEntriesJson(contents.orphanRecords)}};
}

// Nothing when any entry is not as `trashEntriesJson` writes one.
inline std::optional<QList<TrashContents::Entry>> trashEntriesFrom(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<TrashContents::Entry> entries;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        bool device = false, inode = false, changed = false;
        TrashContents::Entry entry;
        entry.name = QByteArray::fromPercentEncoding(object.value(QLatin1String("name")).toString().toLatin1());
        entry.device = object.value(QLatin1String("device")).toString().toULongLong(&device);
        entry.inode = object.value(QLatin1String("inode")).toString().toULongLong(&inode);
        entry.changed = object.value(QLatin1String("changed")).toString().toLongLong(&changed);
        if (entry.name.isEmpty() || !device || !inode || !changed)
            return std::nullopt;
        entries.append(entry);
    }
    return entries;
}

inline std::optional<TrashContents> trashContentsFrom(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const auto entries = trashEntriesFrom(object.value(QLatin1String("entries")));
    const auto orphans = trashEntriesFrom(object.value(QLatin1String("orphanRecords")));
    if (!entries || !orphans)
        return std::nullopt;
    return TrashContents{*entries, *orphans};
}

} // namespace BenchOutput
