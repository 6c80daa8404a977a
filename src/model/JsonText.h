#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The outline of JSON text, found without parsing it: where a value's text
// ends, and the texts of an array's elements. Stored files are read value by
// value with it, so that one value that does not parse (a hand-written
// Infinity, a cut string) costs only itself, and values this version does not
// own are written back as they were written.
namespace JsonText {

// JSON's white space.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the text of the string starting at `i` (its opening quote) ends.
qsizetype endOfString(const QByteArray& text, qsizetype i);
// Where the text of the value starting at `i` ends: a string, an object or an
// array (to its matching bracket, strings inside skipped), or a bare word up to
// white space or punctuation.
qsizetype endOfValue(const QByteArray& text, qsizetype i);
// The texts of the elements of the array that is the whole text (white space
// around it allowed), each as written, whether or not it parses; nothing when
// the text is not shaped as one array.
std::optional<QList<QByteArray>> arrayElements(const QByteArray& text);

}
