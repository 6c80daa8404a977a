#pragma once

#include "walk/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Paths as the system calls receive them. A path text is turned into bytes
// once, and what is judged and what is acted on are those same bytes: a text
// whose bytes would name something else is refused instead.
namespace NativePath {

// A file name's bytes that are not UTF-8 travel inside path texts losslessly:
// each such byte (0x80 to 0xFF) is the lone low surrogate U+DC80 to U+DCFF.
// Every name the system can give has exactly one text, and every text names
// at most one set of bytes.

// The bytes of `path`: its text in UTF-8, each escaped byte as itself. Nothing
// when no bytes stand for it faithfully: a NUL would cut the path short in
// every system call, and any other lone surrogate, or an escape where the
// bytes would read back as other text (escaped bytes that form valid UTF-8),
// would make two texts name the same bytes. So decode(*encode(s)) == s.
[[nodiscard]] std::optional<QByteArray> encode(const QString& path);

// The text of bytes that came from the system (a folder listing, a resolved
// path): valid UTF-8 decoded, every other byte escaped. Nothing only for bytes
// holding a NUL, which no path holds.
[[nodiscard]] std::optional<QString> decode(const QByteArray& bytes);

// Native bytes for showing to the user: valid UTF-8 as it stands, every other
// byte as "\xHH", so that a name that is not UTF-8 is still told apart.
[[nodiscard]] QString displayText(const QByteArray& bytes);

// A path text for showing: an escaped byte as "\xHH" (as its bytes show),
// each NUL as "\x00" and any other lone surrogate as "\uHHHH". Text without
// those comes back unchanged, so showing a shown text again changes nothing.
[[nodiscard]] QString displayText(const QString& text);

// Whether `name` is one entry of a folder: not empty, not "." or "..", with
// no "/" and no NUL.
[[nodiscard]] bool isPlainName(const QByteArray& name);

// Why `encode` refused a path.
[[nodiscard]] QString refusalText();

// Opens the folder at an absolute path without following any link on the
// way, the last component included (O_PATH, close-on-exec). Invalid on
// failure, with the reason in `error`: ELOOP where a component is a link,
// ENOENT where one is missing, EINVAL for a relative path or one with "." or
// ".." components.
[[nodiscard]] UniqueFd openFolderWithoutLinks(const QByteArray& absolutePath, int& error);

namespace Testing {
// Forces the component-by-component opening that kernels without openat2 get.
void setStepwiseOpening(bool stepwise);
}

}
