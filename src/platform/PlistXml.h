#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

// The reader of XML property lists: the values are built from the tokens of
// QXmlStreamReader in one pass, in time and memory linear in the list. It
// reads what property-list writers write: a byte order mark (UTF-8, or UTF-16
// in either order) or a UTF-16 text without one, white space before the
// declaration, any XML version or declared encoding Qt knows, and anything
// after the root element, which is ignored. What a list must not bring is
// refused before anything is built: elements nested deeper than
// `maxNesting` (the <plist> one counted), more than maxAttributes
// attributes on one element (counted before the tokenizer reads the element,
// whose own check of them takes time quadratic in their number), a DOCTYPE
// with an internal subset (where entities multiply; a property list never
// needs one), an entity left unresolved. A list that is not well-formed up to
// the end of its root element, or whose values do not read as their elements
// say (a dictionary key without its value, a date or number that is none, data
// that is not base64), is unreadable too, as is one read while the
// application quits.
namespace PlistXml {

// Attributes of one element: a property list's carry at most "version".
inline constexpr int maxAttributes = 16;

std::optional<QVariant> parse(const QByteArray& bytes, int maxNesting);

}
