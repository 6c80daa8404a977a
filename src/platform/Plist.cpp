#include "Plist.h"

#include "model/SmallFile.h"
#include "platform/PlistXml.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <plist/plist.h>

namespace {

// Property-list dates count seconds from 1 January 2001, 00:00 UTC.
constexpr qint64 referenceEpoch = 978307200;

// A big-endian unsigned number of `size` bytes (1 to 8).
std::uint64_t bigEndian(const unsigned char* bytes, unsigned size)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Whether libplist may be given this binary list: containers nested at most
// Plist::maxNesting deep, and, when every reference is copied (as libplist
// copies it), at most Plist::maxValues values and at most the reader's bound
// of bytes of texts and data; and no text holding a NUL. One pass over its
// object graph with an explicit stack, each object looked at once; a
// reference cycle, a reference or offset out of range or a trailer that does
// not add up is refused here.
bool binaryFitForLibplist(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const std::uint64_t length = std::uint64_t(data.size());
    constexpr std::uint64_t headerSize = 8;
    constexpr std::uint64_t trailerSize = 32;
    constexpr std::uint64_t maxBytes = std::uint64_t(SmallFile::propertyListBound);
    if (length < headerSize + trailerSize)
        return false;
    const unsigned char* trailer = bytes + length - trailerSize;
    const unsigned offsetSize = trailer[6];
    const unsigned refSize = trailer[7];
    const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
    const std::uint64_t rootObject = bigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
    const std::uint64_t tableEnd = length - trailerSize;
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0
        || rootObject >= objectCount || tableOffset < headerSize || tableOffset > tableEnd
        || objectCount > (tableEnd - tableOffset) / offsetSize)
        return false;

    // Where an object starts: inside the objects, before the offset table.
    const auto objectStart = [&](std::uint64_t index) -> std::optional<std::uint64_t> {
        const std::uint64_t offset = bigEndian(bytes + tableOffset + index * offsetSize, offsetSize);
        if (offset < headerSize || offset >= tableOffset)
            return std::nullopt;
        return offset;
    };
    // What one object holds: a container's references (where they start and
    // how many: a dictionary's keys and values both), or the bytes of a text
    // or of data.
    struct Contents {
        std::uint64_t start = 0;
        std::uint64_t count = 0;
        std::uint64_t bytes = 0;
    };
    enum class Shape { leaf, container, broken };
    const auto contentsOf = [&](std::uint64_t offset, Contents& contents) -> Shape {
        const unsigned char marker = bytes[offset];
        const unsigned kind = marker >> 4;
        constexpr unsigned dataBytes = 0x4, asciiText = 0x5, utf16Text = 0x6;
        const bool container = kind == 0xA || kind == 0xB || kind == 0xC || kind == 0xD;
        if (!container && kind != dataBytes && kind != asciiText && kind != utf16Text)
            return Shape::leaf;
        std::uint64_t at = offset + 1;
        std::uint64_t count = marker & 0x0f;
        if (count == 0x0f) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (at >= tableOffset || (bytes[at] >> 4) != 0x1 || (bytes[at] & 0x0f) > 3)
                return Shape::broken;
            const unsigned size = 1u << (bytes[at] & 0x0f);
            if (tableOffset - at - 1 < size)
                return Shape::broken;
            count = bigEndian(bytes + at + 1, size);
            at += 1 + size;
        }
        if (!container) {
            const std::uint64_t unit = kind == utf16Text ? 2 : 1;
            if (count > (tableOffset - at) / unit)
                return Shape::broken;
            // libplist aborts the program on a text holding a NUL (an
            // assertion when the text is taken out), so no such text passes.
            for (std::uint64_t i = 0; kind != dataBytes && i < count; ++i) {
                if (bytes[at + i * unit] == 0 && (unit == 1 || bytes[at + i * unit + 1] == 0))
                    return Shape::broken;
            }
            contents = {at, 0, count * unit};
            return Shape::leaf;
        }
        if (kind == 0xD) {
            if (count > tableOffset / 2)
                return Shape::broken;
            count *= 2;
        }
        if (count > (tableOffset - at) / refSize)
            return Shape::broken;
        contents = {at, count, 0};
        return Shape::container;
    };

    // Per object: 0 not seen yet, 1 being counted (on the stack), 2 counted.
    std::vector<std::uint8_t> state(objectCount, 0);
    // Per counted object, itself included: the values it expands to, and the
    // bytes of texts and data among them. Both stay within their bounds, which
    // fit 32 bits, or the list is refused.
    struct Expansion {
        std::uint64_t values = 0;
        std::uint64_t bytes = 0;

        void add(const Expansion& other)
        {
            values += other.values;
            bytes += other.bytes;
        }
        bool fits() const { return values <= std::uint64_t(Plist::maxValues) && bytes <= maxBytes; }
    };
    struct Counted {
        std::uint32_t values = 0;
        std::uint32_t bytes = 0;
    };
    static_assert(Plist::maxValues <= UINT32_MAX && maxBytes <= UINT32_MAX);
    std::vector<Counted> counted(objectCount);
    struct Frame {
        std::uint64_t index;
        Contents contents;
        std::uint64_t next = 0;
        Expansion total{1, 0}; // itself
    };
    std::vector<Frame> stack;

    const auto rootOffset = objectStart(rootObject);
    if (!rootOffset)
        return false;
    Contents rootContents;
    switch (contentsOf(*rootOffset, rootContents)) {
    case Shape::broken: return false;
    case Shape::leaf: return true;
    case Shape::container: break;
    }
    state[rootObject] = 1;
    stack.push_back({rootObject, rootContents});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.contents.count) {
            const Frame done = top;
            stack.pop_back();
            if (!done.total.fits())
                return false;
            state[done.index] = 2;
            counted[done.index] = {std::uint32_t(done.total.values), std::uint32_t(done.total.bytes)};
            if (!stack.empty())
                stack.back().total.add(done.total);
            continue;
        }
        const std::uint64_t child = bigEndian(bytes + top.contents.start + top.next * refSize, refSize);
        ++top.next;
        if (child >= objectCount || state[child] == 1)
            return false; // out of range, or a cycle
        if (state[child] == 2) {
            top.total.add({counted[child].values, counted[child].bytes});
        } else {
            const auto offset = objectStart(child);
            if (!offset)
                return false;
            Contents contents;
            const Shape shape = contentsOf(*offset, contents);
            if (shape == Shape::broken)
                return false;
            if (shape == Shape::leaf) {
                state[child] = 2;
                // Its bytes lie inside the file, so within the bound.
                counted[child] = {1, std::uint32_t(contents.bytes)};
                top.total.add({1, contents.bytes});
            } else {
                if (stack.size() >= std::size_t(Plist::maxNesting))
                    return false;
                state[child] = 1;
                stack.push_back({child, contents});
                continue;
            }
        }
        if (!top.total.fits())
            return false;
    }
    return true;
}

// What libplist hands out to be freed with the standard free: its iterators
// and the keys of dictionaries.
using LibplistAllocation = std::unique_ptr<void, decltype(&std::free)>;

// The tree as Qt values; absent past Plist::maxNesting levels of containers,
// which the checks before parsing already keep out.
std::optional<QVariant> convert(plist_t node, int depth = 0)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue<qint64>(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return value ? QString::fromUtf8(value, static_cast<qsizetype>(length)) : QString();
    }
    case PLIST_KEY: {
        char* value = nullptr;
        plist_get_key_val(node, &value);
        QString text = value ? QString::fromUtf8(value) : QString();
        free(value);
        return text;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* value = plist_get_data_ptr(node, &length);
        return QByteArray(value, value ? static_cast<qsizetype>(length) : 0);
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QDateTime::fromMSecsSinceEpoch((referenceEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        if (depth >= Plist::maxNesting)
            return std::nullopt;
        // Walked once with an iterator: an array from the binary reader keeps
        // no index, so asking for each item by position walks it again.
        QVariantList list;
        list.reserve(qsizetype(plist_array_get_size(node)));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        const LibplistAllocation iterAllocation(iter, &std::free);
        while (iter) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            std::optional<QVariant> converted = convert(item, depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(std::move(*converted));
        }
        return list;
    }
    case PLIST_DICT: {
        if (depth >= Plist::maxNesting)
            return std::nullopt;
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        const LibplistAllocation iterAllocation(iter, &std::free);
        while (iter) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!key)
                break;
            const LibplistAllocation keyAllocation(key, &std::free);
            std::optional<QVariant> converted = convert(value, depth + 1);
            if (!converted)
                return std::nullopt;
            map.insert(QString::fromUtf8(key), std::move(*converted));
        }
        return map;
    }
    default: return QVariant();
    }
}

}

namespace Plist {

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > SmallFile::propertyListBound)
        return std::nullopt;
    const auto size = static_cast<uint32_t>(bytes.size());
    if (!plist_is_binary(bytes.constData(), size))
        return PlistXml::parse(bytes, maxNesting);
    if (!binaryFitForLibplist(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), size, &root);
    if (!root)
        return std::nullopt;
    std::optional<QVariant> value = convert(root);
    plist_free(root);
    return value;
}

std::optional<QVariant> read(const QString& path)
{
    const std::optional<QByteArray> bytes = SmallFile::read(path, SmallFile::propertyListBound);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

QVariantMap readDictionary(const QString& path)
{
    const auto value = read(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return {};
    return value->toMap();
}

}
