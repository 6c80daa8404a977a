#pragma once

#include <QByteArray>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// The reader of binary property lists ("bplist00"), building the same values
// as the XML reader (platform/PlistXml.h). Objects are found through the
// trailer and the offset table, so one that cannot be read does not hide its
// neighbours: such an object (a kind no XML list can hold: null, fill, UIDs,
// sets; an integer beyond 64 bits; a date no date can hold; a text that is not
// exactly decodable or holds U+0000; bytes past the end of the file; a
// reference to no object) is an unreadable value where it is named: absent
// from its dictionary (as is an entry whose key is not readable text), a null
// QVariant in its array. The list is unreadable only when there is nothing to
// read: its trailer or offset table does not fit the file, or its root is
// unreadable.
//
// An object that many references name is built once and shared by them (Qt's
// containers are implicitly shared), so a few hundred bytes cannot expand to
// billions of values. What the tree holds is bounded instead: at most
// `maxValues` values, and at most one value and one byte of texts, data and
// wide integers per byte of the list, which a list whose objects do not
// overlap never exceeds. A list past those bounds, or whose containers nest
// deeper than `maxNesting` (counted along every path, shared containers
// included), or that names a container inside itself, is unreadable, as is
// one read while the application quits.
namespace PlistBinary {

[[nodiscard]] std::optional<QVariant> parse(const QByteArray& bytes, int maxNesting, qint64 maxValues);

}
