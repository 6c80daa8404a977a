#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// Property lists, XML or binary, read by our own readers into one kind of
// value tree: dictionaries become QVariantMap, arrays QVariantList, texts
// QString, integers qint64 (those above that range quint64), reals double,
// Booleans bool, dates QDateTime (UTC, to the millisecond), data QByteArray.
// A list that begins "bplist00" is binary (platform/PlistBinary.h), any
// other XML (platform/PlistXml.h).
//
// Every list comes from someone else's disk, and one odd value must not cost
// the others: a value that cannot be held (an integer beyond 64 bits, a real,
// date or data whose text is none, a binary object of a kind no XML list
// holds or a text that is not exactly decodable) is unreadable alone, absent
// from its dictionary or a null QVariant in its array. Only a list whose
// structure is broken, or whose root value is unreadable, is unreadable as a
// whole, and so is one past the bounds below. What follows the root element
// of an XML list is not read.
namespace Plist {

// Arrays and dictionaries inside each other (XML: elements inside each
// other, the <plist> one included). Real lists nest a handful of levels.
inline constexpr int maxNesting = 128;
// Values a binary list's tree may hold, an object named from many places
// counted once: about what the largest XML list read could hold.
inline constexpr qint64 maxValues = qint64(1) << 20;

std::optional<QVariant> parse(const QByteArray& bytes);
// Through the one small-file reader: a link is followed to a regular file.
std::optional<QVariant> read(const QString& path);
// The dictionary at the top of a property list file; empty when unreadable.
QVariantMap readDictionary(const QString& path);
}
