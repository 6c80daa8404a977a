/*
 * Refuses empty or oversized input, then picks the binary reader by its "bplist00" signature and
 * the XML reader for anything else; read and readDictionary add file reading and a check of the
 * root's kind.
 */
#include "Plist.h"

#include "model/SmallFile.h"
#include "platform/PlistBinary.h"
#include "platform/PlistXml.h"

namespace Plist {

std::optional<QVariant> parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > SmallFile::propertyListBound)
        return std::nullopt;
    if (bytes.startsWith("bplist00"))
        return PlistBinary::parse(bytes, maxNesting, maxValues);
    return PlistXml::parse(bytes, maxNesting);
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
    // A root of any other kind, such as an array, gives the same empty map as an unreadable file.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return {};
    return value->toMap();
}

}
