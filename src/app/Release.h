#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// A release offered by the update feed. Everything in it comes from outside:
// the notes are plain text wherever they are shown (never rich text) and the
// download address is used only when it is an absolute https address.
struct Release {
    QString version;                // required
    std::optional<QString> notesIt; // "notes_it"
    std::optional<QString> notesEn; // "notes_en"
    std::optional<QString> url;     // "url"

    bool operator==(const Release&) const = default;

    // The notes the banner shows: the active language's, else the other
    // language's when that field is absent; trimmed; none when empty.
    std::optional<QString> localizedNotes() const;
    // Where the banner's Download button leads: the release's https address,
    // else the configured site, else the built-in site.
    QUrl downloadURL() const;

    // One JSON object with a text "version" and optional texts "notes_it",
    // "notes_en" and "url" (null counts as absent); other keys are ignored.
    // None for anything else.
    static std::optional<Release> decode(const QByteArray& json);
};
