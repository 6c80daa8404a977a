#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

// The reader of XML property lists: the values are built from the tokens of
// QXmlStreamReader in one pass, in time and memory linear in the list. It
// reads what property-list writers write: a byte order mark (UTF-8, or UTF-16
// in either order) or a UTF-16 text without one, white space before the
// declaration, any XML version or declared encoding Qt knows. What follows
// the root element is not read.
//
// An element whose text is no value of its kind (an integer beyond 64 bits,
// a real, date or integer that is none, base64 that leaves a group of four
// unfinished) is an unreadable value alone: absent from its dictionary, a
// null QVariant in its array; the list is read. Reals read "inf",
// "infinity" and "nan" in any case, with a sign, and a number beyond a
// double's range as infinite, as Core Foundation and plistlib write and read
// them; data reads as plistlib reads base64 (characters outside the alphabet
// passed over).
//
// What a list must not bring is refused before anything is built: elements
// nested deeper than `maxNesting` (the <plist> one counted), more than
// maxAttributes attributes on one element (counted before the tokenizer reads
// the element, whose own check of them takes time quadratic in their number),
// a DOCTYPE with an internal subset (where entities multiply; a property list
// never needs one), an entity left unresolved. A list that is not well-formed
// up to the end of its root element, whose structure is not a property list's
// (an element of no property list, a dictionary key without its value, two
// values at the top), whose root value is unreadable, or that is read while
// the application quits, is unreadable.
namespace PlistXml {

// Attributes of one element: a property list's carry at most "version".
inline constexpr int maxAttributes = 16;

std::optional<QVariant> parse(const QByteArray& bytes, int maxNesting);

}
