#include "PlistXml.h"

#include "walk/StopRequest.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <vector>

#include <locale.h>
#include <stdlib.h>

namespace {

// Tokens read between two looks at the stop request.
constexpr int plistTokensPerStopCheck = 4096;

bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The encoding an 8-bit text's declaration names; empty when it names none.
QString declaredEncoding(const QByteArray& bytes)
{
    qsizetype from = 0;
    while (from < bytes.size() && isXmlSpace(char16_t(bytes[from])))
        ++from;
    if (!QByteArrayView(bytes).sliced(from).startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>", from);
    const qsizetype name = bytes.indexOf("encoding", from);
    if (end < 0 || name < 0 || name > end)
        return {};
    qsizetype i = name + 8;
    const auto skipSpace = [&] {
        while (i < end && isXmlSpace(char16_t(bytes[i])))
            ++i;
    };
    skipSpace();
    if (i == end || bytes[i] != '=')
        return {};
    ++i;
    skipSpace();
    if (i == end || (bytes[i] != '"' && bytes[i] != '\''))
        return {};
    const qsizetype close = bytes.indexOf(bytes[i], i + 1);
    if (close < 0 || close > end)
        return {};
    return QString::fromLatin1(bytes.constData() + i + 1, close - i - 1);
}

// How the list's bytes are text: UTF-16 is known by its mark or by the NUL
// beside its first character; any other list is in the encoding it declares,
// UTF-8 by default. A list declaring UTF-16 in bytes that are not is read as
// the UTF-8 it is. Nothing (no decoder) for UTF-8, which is read as it is.
struct PlistEncoding {
    std::optional<QStringDecoder> decoder;
    qsizetype markSize = 0;
};

PlistEncoding plistEncoding(const QByteArray& bytes)
{
    PlistEncoding found;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found.markSize = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        found.decoder.emplace(QStringDecoder::Utf16LE);
        found.markSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        found.decoder.emplace(QStringDecoder::Utf16BE);
        found.markSize = 2;
    } else if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0) {
        found.decoder.emplace(QStringDecoder::Utf16BE);
    } else if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        found.decoder.emplace(QStringDecoder::Utf16LE);
    } else {
        const QString named = declaredEncoding(bytes);
        if (!named.isEmpty() && !named.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive)
            && named.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            found.decoder.emplace(named.toLatin1().constData());
    }
    return found;
}

// The same search and tests on the list's bytes (UTF-8) or its decoded text.
qsizetype plistFind(QByteArrayView text, QLatin1StringView what, qsizetype from)
{
    return text.indexOf(QByteArrayView(what.data(), what.size()), from);
}
qsizetype plistFind(QStringView text, QLatin1StringView what, qsizetype from)
{
    return text.indexOf(what, from);
}
bool plistStartsWith(QByteArrayView text, QLatin1StringView what)
{
    return text.startsWith(QByteArrayView(what.data(), what.size()));
}
bool plistStartsWith(QStringView text, QLatin1StringView what)
{
    return text.startsWith(what);
}
char16_t plistUnit(QByteArrayView text, qsizetype i)
{
    return char16_t(uchar(text[i]));
}
char16_t plistUnit(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

// Where the markup that `close` ends, searched from `from`, ends; nothing
// when it never does.
template <typename Text>
std::optional<qsizetype> pastClose(Text text, qsizetype from, QLatin1StringView close)
{
    const qsizetype at = plistFind(text, close, from);
    if (at < 0)
        return std::nullopt;
    return at + close.size();
}

// Where a tag or declaration that starts before `from` ends: past the first
// '>' outside its quoted literals. `accept` sees every other character outside
// them and may refuse the markup. Nothing when refused or never ended.
template <typename Text, typename Accept>
std::optional<qsizetype> pastTagEnd(Text text, qsizetype from, Accept accept)
{
    char16_t quote = 0;
    for (qsizetype k = from; k < text.size(); ++k) {
        const char16_t c = plistUnit(text, k);
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return k + 1;
        } else if (!accept(c)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Where the document starts: past white space, which XML does not allow
// before the declaration, and past the declaration itself, whose encoding was
// taken already. Nothing when the declaration never ends.
template <typename Text>
std::optional<qsizetype> documentStart(Text text)
{
    qsizetype from = 0;
    while (from < text.size() && (isXmlSpace(plistUnit(text, from)) || plistUnit(text, from) == 0xFEFF))
        ++from;
    const Text start = text.sliced(from);
    if (plistStartsWith(start, QLatin1StringView("<?xml")) && start.size() > 5
        && (isXmlSpace(plistUnit(start, 5)) || plistUnit(start, 5) == u'?'))
        return pastClose(text, from + 5, QLatin1StringView("?>"));
    return from;
}

// Where the root element ends, found in one pass over the text before the
// tokenizer reads any of it: the tokenizer checks the attributes of an
// element in time quadratic in their number, so their number is counted here
// first, one '=' outside quotes for each. Nothing when an element carries more
// than PlistXml::maxAttributes, when elements nest deeper than `maxNesting`,
// when a DOCTYPE holds an internal subset, or when the root never ends.
// Comments, character data and instructions are passed over as the tokenizer
// passes over them; where this reading and the tokenizer's could differ, the
// tokenizer, given the text up to this end only, fails.
template <typename Text>
std::optional<qsizetype> rootElementEnd(Text text, int maxNesting)
{
    int depth = 0;
    qsizetype i = 0;
    for (;;) {
        const qsizetype open = plistFind(text, QLatin1StringView("<"), i);
        if (open < 0)
            return std::nullopt;
        const Text markup = text.sliced(open);
        std::optional<qsizetype> next;
        if (plistStartsWith(markup, QLatin1StringView("<!--"))) {
            next = pastClose(text, open + 4, QLatin1StringView("-->"));
        } else if (plistStartsWith(markup, QLatin1StringView("<![CDATA["))) {
            next = pastClose(text, open + 9, QLatin1StringView("]]>"));
        } else if (plistStartsWith(markup, QLatin1StringView("<?"))) {
            next = pastClose(text, open + 2, QLatin1StringView("?>"));
        } else if (plistStartsWith(markup, QLatin1StringView("<!"))) {
            // A DOCTYPE; a '[' outside its quoted literals opens an internal subset.
            next = pastTagEnd(text, open + 2, [](char16_t c) { return c != u'['; });
        } else if (plistStartsWith(markup, QLatin1StringView("</"))) {
            next = pastClose(text, open + 2, QLatin1StringView(">"));
            if (next && --depth <= 0)
                return depth == 0 ? next : std::nullopt;
        } else {
            int attributes = 0;
            next = pastTagEnd(text, open + 1,
                              [&](char16_t c) { return c != u'=' || ++attributes <= PlistXml::maxAttributes; });
            if (!next)
                return std::nullopt;
            if (plistUnit(text, *next - 2) != u'/') {
                if (++depth > maxNesting)
                    return std::nullopt;
            } else if (depth == 0) {
                return next; // the root is one empty element
            }
        }
        if (!next)
            return std::nullopt;
        i = *next;
    }
}

// The document up to the end of its root element, as UTF-8 for the
// tokenizer, which is told nothing of its declaration; nothing when the
// pre-scan refuses it.
template <typename Text>
std::optional<QByteArray> plistDocument(Text text, int maxNesting, const auto& toUtf8)
{
    const std::optional<qsizetype> from = documentStart(text);
    if (!from)
        return std::nullopt;
    const Text document = text.sliced(*from);
    const std::optional<qsizetype> end = rootElementEnd(document, maxNesting);
    if (!end)
        return std::nullopt;
    return toUtf8(document.first(*end));
}

enum class PlistElement { plist, dict, array, key, string, data, date, integer, real, trueValue, falseValue };

std::optional<PlistElement> plistElementNamed(QStringView name)
{
    static const std::pair<QStringView, PlistElement> names[] = {
        {u"plist", PlistElement::plist},     {u"dict", PlistElement::dict},       {u"array", PlistElement::array},
        {u"key", PlistElement::key},         {u"string", PlistElement::string},   {u"data", PlistElement::data},
        {u"date", PlistElement::date},       {u"integer", PlistElement::integer}, {u"real", PlistElement::real},
        {u"true", PlistElement::trueValue}, {u"false", PlistElement::falseValue},
    };
    for (const auto& [text, element] : names) {
        if (name == text)
            return element;
    }
    return std::nullopt;
}

// "0x" and hexadecimal digits, or an optional sign and decimal digits, as
// writers write integers. A signed 64-bit value where one holds it, an
// unsigned one above; nothing beyond.
std::optional<QVariant> plistInteger(QStringView text)
{
    const auto all = [](QStringView digits, auto isDigit) {
        return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isDigit);
    };
    bool ok = false;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QStringView digits = text.sliced(2);
        if (!all(digits, [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            }))
            return std::nullopt;
        const quint64 value = digits.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        if (value <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue(qint64(value));
        return QVariant::fromValue(value);
    }
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.sliced(1) : text;
    if (!all(digits, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    if (const qint64 value = text.toLongLong(&ok); ok)
        return QVariant::fromValue(value);
    if (const quint64 value = digits.toULongLong(&ok); ok && !negative)
        return QVariant::fromValue(value);
    return std::nullopt;
}

// A date as writers write it, "YYYY-MM-DDTHH:MM:SSZ", or shortened as
// plistlib reads it (the seconds, the minutes and the time may be left out),
// with a fraction of the seconds if one is written; what follows the "Z" is
// passed over, as plistlib does.
std::optional<QVariant> plistDate(QStringView text)
{
    qsizetype at = 0;
    // The number of the next `length` digits, or -1.
    const auto number = [&](qsizetype length) -> int {
        if (text.size() - at < length)
            return -1;
        int value = 0;
        for (const qsizetype end = at + length; at < end; ++at) {
            const char16_t c = text[at].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto next = [&](char16_t c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    const int year = number(4);
    const int month = next(u'-') ? number(2) : -1;
    const int day = next(u'-') ? number(2) : -1;
    int fields[3] = {0, 0, 0}; // hours, minutes, seconds
    int msecs = 0;
    for (int i = 0; i < 3 && next(i == 0 ? u'T' : u':'); ++i) {
        fields[i] = number(2);
        if (fields[i] < 0)
            return std::nullopt;
    }
    if (at == 19 && next(u'.')) {
        const qsizetype from = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - from < 9)
            ++at;
        if (at == from)
            return std::nullopt;
        for (qsizetype i = from; i < from + 3; ++i)
            msecs = msecs * 10 + (i < at ? text[i].unicode() - u'0' : 0);
    }
    if (!next(u'Z'))
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(fields[0], fields[1], fields[2], msecs);
    if (year < 0 || month < 0 || day < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Base64 as Python's binascii reads it, which is how plistlib reads <data>:
// characters outside the alphabet (white space, writers' line breaks) are
// passed over, and a padding that completes a group of four ends the data.
// Nothing when the characters read leave a group unfinished.
std::optional<QVariant> plistData(QStringView text)
{
    const auto sextet = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z')
            return c - u'A';
        if (c >= u'a' && c <= u'z')
            return c - u'a' + 26;
        if (c >= u'0' && c <= u'9')
            return c - u'0' + 52;
        if (c == u'+')
            return 62;
        if (c == u'/')
            return 63;
        return -1;
    };
    QByteArray decoded;
    decoded.reserve(text.size() / 4 * 3);
    int inGroup = 0; // characters of the current group of four
    int pads = 0;
    unsigned bits = 0;
    for (const QChar c : text) {
        if (c == u'=') {
            if (inGroup >= 2 && inGroup + ++pads >= 4)
                return decoded;
            continue;
        }
        const int value = sextet(c.unicode());
        if (value < 0)
            continue;
        pads = 0;
        bits = (bits << 6) | unsigned(value);
        if (inGroup > 0)
            decoded.append(char((bits >> (6 - 2 * inGroup)) & 0xff));
        inGroup = (inGroup + 1) % 4;
    }
    if (inGroup != 0)
        return std::nullopt;
    return decoded;
}

// A real as writers write it: an optional sign and decimal digits with an
// optional fraction and exponent, or "inf", "infinity" or "nan" in any case.
// A number beyond the range of a double is infinite, as plistlib reads it.
std::optional<QVariant> plistReal(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView body = negative || text.startsWith(u'+') ? text.sliced(1) : text;
    for (const QStringView infinity : {QStringView(u"inf"), QStringView(u"infinity")}) {
        if (body.compare(infinity, Qt::CaseInsensitive) == 0)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (body.compare(u"nan", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < body.size() && body[at] >= u'0' && body[at] <= u'9')
            ++at;
        return at - from;
    };
    qsizetype mantissa = digits();
    if (at < body.size() && body[at] == u'.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (at < body.size() && (body[at] == u'e' || body[at] == u'E')) {
        ++at;
        if (at < body.size() && (body[at] == u'+' || body[at] == u'-'))
            ++at;
        if (digits() == 0)
            return std::nullopt;
    }
    if (at != body.size())
        return std::nullopt;
    // Only ASCII is left: strtod reads it, overflow to infinity included,
    // in the C locale whatever the process's locale is.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const QByteArray ascii = text.toLatin1();
    return strtod_l(ascii.constData(), nullptr, cLocale);
}

// The value of an element of text; nothing when its text is no value of its
// kind, or one a value cannot hold (an integer beyond 64 bits).
std::optional<QVariant> plistLeafValue(PlistElement element, const QString& text)
{
    switch (element) {
    case PlistElement::key:
    case PlistElement::string: return text;
    case PlistElement::data: return plistData(text);
    case PlistElement::date: return plistDate(QStringView(text).trimmed());
    case PlistElement::integer: return plistInteger(QStringView(text).trimmed());
    case PlistElement::real: return plistReal(QStringView(text).trimmed());
    case PlistElement::trueValue: return true;
    case PlistElement::falseValue: return false;
    case PlistElement::plist:
    case PlistElement::dict:
    case PlistElement::array: return std::nullopt; // not values of text
    }
    return std::nullopt;
}

// An array or a dictionary being read.
struct PlistContainer {
    bool isDict = false;
    QVariantList list;
    QVariantMap map;
    std::optional<QString> key; // a dictionary's key that waits for its value
};

// The values of the elements the tokenizer reads, built as their elements end.
class PlistBuilder {
public:
    explicit PlistBuilder(int maxNesting)
        : maxNesting_(maxNesting)
    {
    }

    // The value read when the root element has ended, else nothing.
    std::optional<QVariant> read(QXmlStreamReader& reader)
    {
        int tokens = 0;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (++tokens % plistTokensPerStopCheck == 0 && StopRequest::raised())
                return std::nullopt;
            switch (token) {
            case QXmlStreamReader::StartElement:
                if (!start(reader.name()))
                    return std::nullopt;
                break;
            case QXmlStreamReader::EndElement:
                if (!end())
                    return std::nullopt;
                if (depth_ == 0)
                    return std::move(root_); // what follows the root is not read
                break;
            case QXmlStreamReader::Characters:
                // Text outside a value (white space between elements) is passed over.
                if (leaf_)
                    text_ += reader.text();
                break;
            case QXmlStreamReader::DTD:
                // No internal subset reaches the tokenizer: it declares nothing.
                if (!reader.entityDeclarations().isEmpty())
                    return std::nullopt;
                break;
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::Invalid: return std::nullopt;
            case QXmlStreamReader::NoToken:
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction: break;
            }
        }
        return std::nullopt;
    }

private:
    bool start(QStringView name)
    {
        if (++depth_ > maxNesting_ || leaf_)
            return false;
        const std::optional<PlistElement> element = plistElementNamed(name);
        if (!element)
            return false;
        switch (*element) {
        case PlistElement::plist:
            // Only as the document's element, around its one value.
            if (depth_ != 1)
                return false;
            wrapped_ = true;
            return true;
        case PlistElement::dict:
        case PlistElement::array:
            stack_.push_back({*element == PlistElement::dict, {}, {}, {}});
            return true;
        case PlistElement::key:
        case PlistElement::string:
        case PlistElement::data:
        case PlistElement::date:
        case PlistElement::integer:
        case PlistElement::real:
        case PlistElement::trueValue:
        case PlistElement::falseValue:
            leaf_ = element;
            text_.clear();
            return true;
        }
        return false;
    }

    bool end()
    {
        --depth_;
        if (leaf_) {
            std::optional<QVariant> value = plistLeafValue(*leaf_, text_);
            const bool isKey = *leaf_ == PlistElement::key;
            leaf_.reset();
            text_.clear();
            return deliver(std::move(value), isKey);
        }
        if (wrapped_ && depth_ == 0)
            return true; // the </plist>
        if (stack_.empty())
            return false;
        PlistContainer done = std::move(stack_.back());
        stack_.pop_back();
        if (done.key)
            return false; // a key without its value
        return deliver(done.isDict ? QVariant(std::move(done.map)) : QVariant(std::move(done.list)), false);
    }

    // Places a value where it was read: the root, an array's next item, a
    // dictionary's next key or the value of its key (a later value of the
    // same key replaces an earlier one). An unreadable value (nothing) takes
    // its place as nothing: a null item, no entry, no root. False when the
    // value has no place there.
    bool deliver(std::optional<QVariant> value, bool isKey)
    {
        if (stack_.empty()) {
            if (isKey || rootRead_)
                return false;
            rootRead_ = true;
            root_ = std::move(value);
            return true;
        }
        PlistContainer& top = stack_.back();
        if (!top.isDict) {
            if (isKey)
                return false;
            top.list.append(value ? std::move(*value) : QVariant());
            return true;
        }
        if (isKey) {
            if (top.key)
                return false;
            top.key = value->toString();
            return true;
        }
        if (!top.key)
            return false;
        if (value)
            top.map.insert(*top.key, std::move(*value));
        else
            top.map.remove(*top.key);
        top.key.reset();
        return true;
    }

    std::vector<PlistContainer> stack_;
    std::optional<QVariant> root_;
    bool rootRead_ = false;
    std::optional<PlistElement> leaf_;
    QString text_;
    const int maxNesting_;
    int depth_ = 0;
    bool wrapped_ = false;
};

}

namespace PlistXml {

std::optional<QVariant> parse(const QByteArray& bytes, int maxNesting)
{
    PlistEncoding encoding = plistEncoding(bytes);
    const QByteArrayView afterMark = QByteArrayView(bytes).sliced(encoding.markSize);
    std::optional<QByteArray> document;
    if (!encoding.decoder) {
        // UTF-8 is tokenized from the bytes themselves; the tokenizer checks their encoding.
        document = plistDocument(afterMark, maxNesting,
                                 [](QByteArrayView part) { return QByteArray::fromRawData(part.data(), part.size()); });
    } else {
        if (!encoding.decoder->isValid())
            return std::nullopt;
        const QString text = encoding.decoder->decode(afterMark);
        if (encoding.decoder->hasError() || !QStringView(text).isValidUtf16())
            return std::nullopt;
        document = plistDocument(QStringView(text), maxNesting, [](QStringView part) { return part.toUtf8(); });
    }
    if (!document)
        return std::nullopt;
    QXmlStreamReader reader(*document);
    // Names are taken as written: a prefix nobody declared is no reason to
    // refuse a list.
    reader.setNamespaceProcessing(false);
    return PlistBuilder(maxNesting).read(reader);
}

}
