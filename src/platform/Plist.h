#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// Property lists, XML or binary, read into Qt values: dictionaries become
// QVariantMap, arrays QVariantList, dates QDateTime (UTC), data QByteArray.
//
// Every list comes from someone else's disk. libplist, and any conversion of
// its tree, recurses once per level of nesting; a binary list may name one
// object from many places, which libplist copies each time; and a text with
// a NUL in it trips an assertion in libplist that ends the program. So before
// libplist sees the bytes, they are checked without building anything: an XML
// list is read by an XML tokenizer, which must read it whole, its nesting
// counted on the tokenizer's elements, and libplist is given what the
// tokenizer read, as bare elements and text; a binary list's nesting, the
// values it expands to, the bytes of its texts and data counted at every
// reference, and its texts are checked on its object graph. A list that
// fails is unreadable, like any that does not parse.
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
