/*
 * Scans JSON text character by character to find where values end, without building them.
 * endOfString and endOfValue return the index just past a value. arrayElements uses them to cut a
 * top-level array into its element texts, rejecting anything not shaped as one array.
 */
#include "JsonText.h"

#include <algorithm>

namespace JsonText {

qsizetype endOfString(const QByteArray& text, qsizetype i)
{
    // A backslash skips the next character, so an escaped quote does not end the string.
    for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\')
            ++i;
    // The result is just past the closing quote, but never past the end of the text when the quote
    // is missing or a final backslash stepped beyond it.
    return std::min(i + 1, text.size());
}

qsizetype endOfValue(const QByteArray& text, qsizetype i)
{
    if (text[i] == '"')
        return endOfString(text, i);
    if (text[i] == '{' || text[i] == '[') {
        // Opening and closing brackets of either kind move one depth count. Strings are jumped
        // over whole so that brackets inside them do not count, and an unclosed value runs to the
        // end of the text.
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = endOfString(text, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    // A bare word such as true, 12 or Infinity runs to white space or punctuation. Starting on a
    // comma or a closing bracket it is empty, which arrayElements rejects.
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i;
}

std::optional<QList<QByteArray>> arrayElements(const QByteArray& text)
{
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    skipSpace();
    if (i == text.size() || text[i] != '[')
        return std::nullopt;
    ++i;
    skipSpace();
    QList<QByteArray> elements;
    if (i < text.size() && text[i] == ']') {
        ++i;
    } else {
        for (;;) {
            if (i == text.size())
                return std::nullopt;
            const qsizetype end = endOfValue(text, i);
            if (end == i)
                return std::nullopt; // a comma or a closing bracket where a value belongs
            elements.append(text.mid(i, end - i));
            i = end;
            skipSpace();
            if (i == text.size())
                return std::nullopt;
            if (text[i] == ']') {
                ++i;
                break;
            }
            if (text[i] != ',')
                return std::nullopt;
            ++i;
            skipSpace();
        }
    }
    skipSpace();
    // Anything other than white space after the closing bracket means the text is not one array.
    if (i != text.size())
        return std::nullopt;
    return elements;
}

}
