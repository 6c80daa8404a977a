#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// Property lists, XML or binary, read into Qt values: dictionaries become
// QVariantMap, arrays QVariantList, integers qint64 (an XML list's above that
// range quint64; libplist gives a binary list's integer as its 64 bits only),
// dates QDateTime (UTC), data QByteArray.
//
// Every list comes from someone else's disk. An XML list is read by our own
// reader on Qt's XML tokenizer, which builds the values in one linear pass
// (platform/PlistXml.h); libplist reads only binary lists. libplist, and any
// conversion of its tree, recurses once per level of nesting; a binary list
// may name one object from many places, which libplist copies each time; and
// a text with a NUL in it trips an assertion in libplist that ends the
// program. So before libplist sees a binary list, its nesting, the values it
// expands to, the bytes of its texts and data counted at every reference, and
// its texts are checked on its object graph, without building anything. A
// list that fails is unreadable, like any that does not parse.
namespace Plist {

// Arrays and dictionaries inside each other (XML: elements inside each
// other, the <plist> one included). Real lists nest a handful of levels.
inline constexpr int maxNesting = 128;
// Values a binary list may expand to: about what the largest XML list read
// could hold. The bytes of texts and data it expands to stay within the
// reader's bound for a whole list (SmallFile::propertyListBound).
inline constexpr qint64 maxValues = qint64(1) << 20;

std::optional<QVariant> parse(const QByteArray& bytes);
// Through the one small-file reader: a link is followed to a regular file.
std::optional<QVariant> read(const QString& path);
// The dictionary at the top of a property list file; empty when unreadable.
QVariantMap readDictionary(const QString& path);
}
