#include "HistoryEntry.h"

#include "model/ByteSum.h"
#include "model/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// 1 January 2001 00:00:00 UTC, the reference date of the stored "date".
constexpr qint64 referenceMSecs = 978307200000LL;
// When a cleanup can have finished: not before the system clock's own start
// (a clock that lost its time reads 1970), and not in a century to come
// (1 January 2200), in milliseconds since 1 January 1970 UTC.
constexpr double earliestMSecs = 0;
constexpr double latestMSecs = 7258118400000.0;
// No cleanup removes more items than a scan could ever find.
constexpr qint64 believableCount = 1'000'000'000;

const QString idKey = QStringLiteral("id");
const QString dateKey = QStringLiteral("date");
const QString bytesKey = QStringLiteral("bytes");
const QString countKey = QStringLiteral("count");
const QString trashKey = QStringLiteral("movedToTrash");
const QString emptiedKey = QStringLiteral("emptiedTrashBytes");

// A JSON integer: a number without fraction. One beyond the signed 64-bit
// range is held at its end, where no figure is believed.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d))
        return std::nullopt;
    if (d >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (d < -0x1p63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// One element of the stored array, read on its own; nothing when it is not
// an entry, or one whose figures cannot be true.
std::optional<HistoryEntry> entryOf(const QByteArray& element)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(element, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(idKey);
    const QJsonValue date = object.value(dateKey);
    const QJsonValue trash = object.value(trashKey);
    const std::optional<qint64> bytes = integerOf(object.value(bytesKey));
    const std::optional<qint64> count = integerOf(object.value(countKey));
    if (!id.isString() || !date.isDouble() || !trash.isBool() || !bytes || !count)
        return std::nullopt;
    // Written since the Trash item's freed bytes are told apart; absent before.
    const QJsonValue emptiedValue = object.value(emptiedKey);
    const std::optional<qint64> emptied = emptiedValue.isUndefined() ? std::optional<qint64>(0) : integerOf(emptiedValue);
    // Only the canonical 36-character form (either case) names an entry.
    const QString idText = id.toString();
    const QUuid uuid = QUuid::fromString(idText);
    if (idText.size() != 36 || (uuid.isNull() && idText != QLatin1String("00000000-0000-0000-0000-000000000000")))
        return std::nullopt;
    const double sinceReference = date.toDouble() * 1000.0;
    const double msecs = double(referenceMSecs) + sinceReference;
    if (!(msecs >= earliestMSecs && msecs < latestMSecs) || !ByteSum::isBelievable(*bytes) || *count < 0
        || *count > believableCount || !emptied || *emptied < 0 || *emptied > *bytes)
        return std::nullopt;
    HistoryEntry entry;
    entry.id = uuid;
    entry.date = QDateTime::fromMSecsSinceEpoch(referenceMSecs + std::llround(sinceReference), Qt::UTC);
    entry.bytes = *bytes;
    entry.count = *count;
    entry.disposal = trash.toBool() ? Disposal::toTrash : Disposal::permanently;
    entry.emptiedTrashBytes = *emptied;
    return entry;
}

}

std::optional<QByteArray> HistoryEntry::encodeList(const QList<HistoryEntry>& entries)
{
    QJsonArray array;
    for (const HistoryEntry& entry : entries) {
        if (!entry.date.isValid())
            return std::nullopt;
        const double seconds = double(entry.date.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
        QJsonObject object;
        object.insert(idKey, entry.id.toString(QUuid::WithoutBraces).toUpper());
        object.insert(dateKey, seconds);
        object.insert(bytesKey, entry.bytes);
        object.insert(countKey, entry.count);
        object.insert(trashKey, entry.disposal == Disposal::toTrash);
        object.insert(emptiedKey, entry.emptiedTrashBytes);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<HistoryEntry::Decoded> HistoryEntry::decodeList(const QByteArray& data)
{
    const std::optional<QList<QByteArray>> elements = JsonText::arrayElements(data);
    if (!elements)
        return std::nullopt;
    Decoded decoded;
    for (const QByteArray& element : *elements) {
        const std::optional<HistoryEntry> entry = entryOf(element);
        if (entry)
            decoded.entries.append(*entry);
        else
            ++decoded.skipped;
    }
    return decoded;
}
