#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists, XML or binary, read into Qt values: dictionaries become
// QVariantMap, arrays QVariantList, dates QDateTime (UTC), data QByteArray.
namespace Plist {
std::optional<QVariant> parse(const QByteArray& bytes);
std::optional<QVariant> read(const QString& path);
// The dictionary at the top of a property list file; empty when unreadable.
QVariantMap readDictionary(const QString& path);
}
