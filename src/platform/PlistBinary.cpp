#include "PlistBinary.h"

#include "walk/StopRequest.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Binary dates count seconds from 1 January 2001, 00:00 UTC.
constexpr qint64 binaryEpochMSecs = 978307200000;
// Objects read between two looks at the stop request.
constexpr int binaryObjectsPerStopCheck = 4096;
constexpr quint64 binaryTrailerSize = 32;

// A big-endian unsigned number of `size` bytes (at least one). Wider than 8
// bytes, the leading bytes must be zero; otherwise nothing.
std::optional<quint64> binaryUnsigned(const uchar* at, quint64 size)
{
    quint64 value = 0;
    for (quint64 i = 0; i < size; ++i) {
        if (size - i > 8 && at[i] != 0)
            return std::nullopt;
        value = (value << 8) | at[i];
    }
    return value;
}

// A text as UTF-16 big-endian units; nothing when a surrogate is unpaired or
// the text holds U+0000, which no XML list can carry.
std::optional<QString> binaryUtf16(const uchar* at, quint64 units)
{
    QString text(qsizetype(units), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (quint64 i = 0; i < units; ++i) {
        out[i] = qFromBigEndian<quint16>(at + 2 * i);
        if (out[i] == 0)
            return std::nullopt;
    }
    if (!QStringView(text).isValidUtf16())
        return std::nullopt;
    return text;
}

// An integer of `size` bytes (a power of two): unsigned below 8 bytes, two's
// complement from 8 on, as writers write them. A signed 64-bit value where
// one holds it, an unsigned one above; nothing beyond.
std::optional<QVariant> binaryInteger(const uchar* at, quint64 size)
{
    if (size < 8)
        return QVariant::fromValue(qint64(*binaryUnsigned(at, size)));
    const bool negative = (at[0] & 0x80) != 0;
    const uchar extension = negative ? 0xff : 0x00;
    for (quint64 i = 0; i + 8 < size; ++i) {
        if (at[i] != extension)
            return std::nullopt;
    }
    const quint64 low = qFromBigEndian<quint64>(at + size - 8);
    if (size == 8 || negative) {
        // Past 8 bytes a negative number needs its sign in the low 8 bytes too.
        if (size > 8 && (low >> 63) == 0)
            return std::nullopt;
        return QVariant::fromValue(qint64(low));
    }
    if (low <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant::fromValue(qint64(low));
    return QVariant::fromValue(low);
}

// A date from its seconds since 2001, to the nearest millisecond (ties to
// even); nothing when it is not finite or outside what QDateTime holds.
std::optional<QVariant> binaryDate(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return std::nullopt;
    // The product is exact in long double, so the rounding is the only one.
    const qint64 msecs = qint64(std::nearbyintl(static_cast<long double>(seconds) * 1000));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(binaryEpochMSecs + msecs, Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// One binary list being read. Every object is read through its offset, and
// an object whose reading costs more than a few bytes is kept, so however
// many references name it, it is read and built once.
class BinaryListReader {
public:
    BinaryListReader(const QByteArray& bytes, int maxNesting, qint64 maxValues)
        : bytes_(reinterpret_cast<const uchar*>(bytes.constData()))
        , length_(quint64(bytes.size()))
        , maxNesting_(maxNesting)
        , maxValues_(std::min<quint64>(quint64(std::max<qint64>(maxValues, 0)), length_))
    {
    }

    std::optional<QVariant> read()
    {
        if (length_ < binaryTrailerSize || !QByteArrayView(bytes_, qsizetype(length_)).startsWith("bplist00"))
            return std::nullopt;
        const uchar* trailer = bytes_ + length_ - binaryTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objectCount_ = qFromBigEndian<quint64>(trailer + 8);
        const quint64 root = qFromBigEndian<quint64>(trailer + 16);
        tableOffset_ = qFromBigEndian<quint64>(trailer + 24);
        if (offsetSize_ == 0 || refSize_ == 0 || root >= objectCount_ || tableOffset_ > length_
            || objectCount_ > (length_ - tableOffset_) / offsetSize_)
            return std::nullopt;
        slots_.reset(static_cast<quint32*>(std::calloc(objectCount_, sizeof(quint32))));
        if (!slots_)
            return std::nullopt;
        values_ = 1; // the root
        const Built built = object(root, 0);
        if (refused_)
            return std::nullopt;
        return built.value;
    }

private:
    // What one object reads as (nothing: unreadable), and how many containers
    // nest in it, itself included.
    struct Built {
        std::optional<QVariant> value;
        int height = 0;
    };

    // How many entries or bytes an object holds, and where they start.
    struct Counted {
        quint64 count = 0;
        quint64 start = 0;
    };

    // Whether `size` bytes from `at` lie inside the list.
    bool fits(quint64 at, quint64 size) const { return at <= length_ && size <= length_ - at; }

    // The count an object's marker gives: its low four bits, or, when those
    // are all set, the unsigned number that follows, of 1, 2, 4 or 8 bytes by
    // the low two bits of the byte before it (plistlib reads no more of that
    // byte); nothing when that number passes the end of the list.
    std::optional<Counted> counted(quint64 offset) const
    {
        const quint64 low = bytes_[offset] & 0x0f;
        if (low != 0x0f)
            return Counted{low, offset + 1};
        if (!fits(offset + 1, 1))
            return std::nullopt;
        const quint64 size = quint64(1) << (bytes_[offset + 1] & 0x03);
        if (!fits(offset + 2, size))
            return std::nullopt;
        return Counted{*binaryUnsigned(bytes_ + offset + 2, size), offset + 2 + size};
    }

    // The object a reference names: its index, read from `at`; nothing when
    // it names no object.
    std::optional<quint64> indexNamedAt(quint64 at) const
    {
        const std::optional<quint64> index = binaryUnsigned(bytes_ + at, refSize_);
        if (!index || *index >= objectCount_)
            return std::nullopt;
        return index;
    }

    // Where an object starts, from the offset table; nothing outside the list.
    std::optional<quint64> offsetOf(quint64 index) const
    {
        const std::optional<quint64> offset = binaryUnsigned(bytes_ + tableOffset_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset >= length_)
            return std::nullopt;
        return offset;
    }

    Built named(quint64 at, int depth)
    {
        const std::optional<quint64> index = indexNamedAt(at);
        return index ? object(*index, depth) : Built{};
    }

    // `depth`: the containers around the object.
    Built object(quint64 index, int depth)
    {
        if (++objectsRead_ % binaryObjectsPerStopCheck == 0 && StopRequest::raised())
            return refuse();
        if (const quint32 slot = slots_[index]) {
            const Built& found = built_[slot - 1];
            if (depth + found.height > maxNesting_)
                return refuse();
            return found;
        }
        const std::optional<quint64> offset = offsetOf(index);
        if (!offset)
            return {};
        const uchar marker = bytes_[*offset];
        switch (marker >> 4) {
        case 0x0:
            // false and true; null and fill, which no XML list holds, and
            // the kinds newer writers added (URLs, UUIDs) are unreadable.
            if (marker == 0x08 || marker == 0x09)
                return {marker == 0x09};
            return {};
        case 0x1: {
            const quint64 size = quint64(1) << (marker & 0x0f);
            if (!fits(*offset + 1, size))
                return {};
            if (size <= 8)
                return {binaryInteger(bytes_ + *offset + 1, size)};
            return keep(index, {binaryInteger(bytes_ + *offset + 1, size)}, size);
        }
        case 0x2:
            if (marker == 0x22 && fits(*offset + 1, 4))
                return {double(qFromBigEndian<float>(bytes_ + *offset + 1))};
            if (marker == 0x23 && fits(*offset + 1, 8))
                return {qFromBigEndian<double>(bytes_ + *offset + 1)};
            return {};
        case 0x3:
            if (marker == 0x33 && fits(*offset + 1, 8))
                return {binaryDate(qFromBigEndian<double>(bytes_ + *offset + 1))};
            return {};
        case 0x4:
        case 0x5:
        case 0x6: return textOrData(index, *offset);
        case 0xA:
        case 0xD: return container(index, *offset, depth);
        default:
            // UIDs (keyed archives), sets, ordered sets and kinds the format
            // does not define.
            return {};
        }
    }

    Built textOrData(quint64 index, quint64 offset)
    {
        const std::optional<Counted> c = counted(offset);
        const uchar kind = bytes_[offset] >> 4;
        const quint64 unit = kind == 0x6 ? 2 : 1;
        if (!c || c->count > (length_ - std::min(c->start, length_)) / unit)
            return {};
        const uchar* at = bytes_ + c->start;
        const quint64 size = c->count * unit;
        if (kind == 0x4)
            return keep(index, {QByteArray(reinterpret_cast<const char*>(at), qsizetype(size))}, size);
        if (kind == 0x6) {
            const std::optional<QString> text = binaryUtf16(at, c->count);
            return keep(index, {text ? std::optional<QVariant>(*text) : std::nullopt}, size);
        }
        // ASCII: a byte above 0x7f is none, and U+0000 no XML list carries.
        const bool ascii = std::all_of(at, at + size, [](uchar b) { return b != 0 && b < 0x80; });
        return keep(index,
                    {ascii ? std::optional<QVariant>(QString::fromLatin1(reinterpret_cast<const char*>(at),
                                                                         qsizetype(size)))
                           : std::nullopt},
                    size);
    }

    // An array, or a dictionary (its keys' references, then its values').
    Built container(quint64 index, quint64 offset, int depth)
    {
        if (std::find(path_.begin(), path_.end(), index) != path_.end())
            return refuse(); // a container inside itself
        if (depth + 1 > maxNesting_)
            return refuse();
        const bool isDict = (bytes_[offset] >> 4) == 0xD;
        const std::optional<Counted> c = counted(offset);
        const quint64 refsEach = isDict ? 2 : 1;
        if (!c || c->count > (length_ - std::min(c->start, length_)) / refSize_ / refsEach)
            return keep(index, {}, 0);
        values_ += c->count;
        if (values_ > maxValues_)
            return refuse();
        path_.push_back(index);
        Built done;
        if (isDict)
            done = dictionary(*c, depth);
        else
            done = array(*c, depth);
        path_.pop_back();
        if (refused_)
            return {};
        return keep(index, std::move(done), 0);
    }

    Built array(const Counted& c, int depth)
    {
        QVariantList list;
        list.reserve(qsizetype(c.count));
        int height = 0;
        for (quint64 i = 0; i < c.count; ++i) {
            Built item = named(c.start + i * refSize_, depth + 1);
            if (refused_)
                return {};
            height = std::max(height, item.height);
            list.append(item.value ? std::move(*item.value) : QVariant());
        }
        return {QVariant(std::move(list)), height + 1};
    }

    Built dictionary(const Counted& c, int depth)
    {
        QVariantMap map;
        int height = 0;
        const quint64 values = c.start + c.count * refSize_;
        for (quint64 i = 0; i < c.count; ++i) {
            const std::optional<QString> key = keyNamedAt(c.start + i * refSize_);
            if (refused_)
                return {};
            if (!key)
                continue; // the entry is unreadable; its value is not read
            Built value = named(values + i * refSize_, depth + 1);
            if (refused_)
                return {};
            height = std::max(height, value.height);
            // A later entry of the same key replaces an earlier one, an
            // unreadable value included.
            // Writers mostly write keys in order: placed at the end first.
            if (value.value)
                map.insert(map.cend(), *key, std::move(*value.value));
            else
                map.remove(*key);
        }
        return {QVariant(std::move(map)), height + 1};
    }

    // A dictionary's key: only a text is one, and only a text is read.
    std::optional<QString> keyNamedAt(quint64 at)
    {
        const std::optional<quint64> index = indexNamedAt(at);
        const std::optional<quint64> offset = index ? offsetOf(*index) : std::nullopt;
        if (!offset)
            return std::nullopt;
        const uchar kind = bytes_[*offset] >> 4;
        if (kind != 0x5 && kind != 0x6)
            return std::nullopt;
        const Built key = object(*index, 0);
        if (!key.value)
            return std::nullopt;
        return key.value->toString();
    }

    // Keeps what an object built, counting the bytes it took from the list.
    Built keep(quint64 index, Built built, quint64 bytes)
    {
        heldBytes_ += bytes;
        if (heldBytes_ > length_)
            return refuse();
        built_.push_back(built);
        slots_[index] = quint32(built_.size());
        return built;
    }

    Built refuse()
    {
        refused_ = true;
        return {};
    }

    const uchar* bytes_;
    const quint64 length_;
    const int maxNesting_;
    const quint64 maxValues_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 tableOffset_ = 0;
    // Per object: 0 until it is kept, then one more than where in built_.
    // Zeroed pages cost nothing until touched, so a large table that is
    // mostly never named costs little.
    std::unique_ptr<quint32[], decltype(&std::free)> slots_{nullptr, &std::free};
    std::vector<Built> built_;
    std::vector<quint64> path_; // the containers being built
    quint64 values_ = 0;
    quint64 heldBytes_ = 0;
    quint64 objectsRead_ = 0;
    bool refused_ = false;
};

}

namespace PlistBinary {

std::optional<QVariant> parse(const QByteArray& bytes, int maxNesting, qint64 maxValues)
{
    return BinaryListReader(bytes, maxNesting, maxValues).read();
}

}
