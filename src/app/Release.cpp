/*
 * Turns the update feed's JSON object into a Release and answers the banner's two questions about
 * it: which notes to show and where Download leads. decode rejects the whole object when version
 * is not a text, or when a notes or url field holds anything but a text or null. The other two
 * methods read only the fields decode filled.
 */
#include "Release.h"

#include "app/Vendor.h"
#include "model/L10n.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QString> Release::localizedNotes() const
{
    const std::optional<QString>& preferred = L10n::isItalian() ? notesIt : notesEn;
    const std::optional<QString>& other = L10n::isItalian() ? notesEn : notesIt;
    // A present but blank field does not fall back to the other language.
    const std::optional<QString>& chosen = preferred ? preferred : other;
    if (!chosen)
        return std::nullopt;
    const QString trimmed = chosen->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QUrl Release::downloadURL() const
{
    if (url) {
        // Parsed in strict mode; any address that Vendor::isHttpsAddress turns down leads to the
        // site instead.
        const QUrl address(*url, QUrl::StrictMode);
        if (Vendor::isHttpsAddress(address))
            return address;
    }
    return Vendor::siteURL();
}

std::optional<Release> Release::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString())
        return std::nullopt;
    Release release;
    release.version = version.toString();
    // Returns false only for a value of the wrong type; an absent or null key leaves the field
    // empty and still succeeds.
    const auto optionalText = [&object](const QString& key, std::optional<QString>& field) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return false;
        field = value.toString();
        return true;
    };
    if (!optionalText(QStringLiteral("notes_it"), release.notesIt) || !optionalText(QStringLiteral("notes_en"), release.notesEn)
        || !optionalText(QStringLiteral("url"), release.url))
        return std::nullopt;
    return release;
}
