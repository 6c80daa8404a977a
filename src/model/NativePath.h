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

// The one way a name, a path or any text from the disk or a tool is shown:
// what would not show as itself shows as an escape, so that no name can pass
// for another, reorder the text beside it or break its line.
// - "\\" is a backslash, as `ls -b` shows it: the text "a\u202Eb" shows as
//   "a\\u202Eb", never as the name that holds U+202E.
// - "\xHH" is a byte: one that is not UTF-8 (0x80 to 0xFF), or a control
//   character of the C0 set or DEL (0x00 to 0x1F, 0x7F), whose byte it is.
// - "\uHHHH" is a character: a C1 control (U+0080 to U+009F), a format
//   character (the direction controls U+202A to U+202E, U+2066 to U+2069,
//   U+200E and U+200F, the invisible U+200B to U+200D, U+2060, U+FEFF and
//   every other one), a space other than U+0020 (U+00A0, U+2000 to U+200A,
//   U+202F, U+3000 and the others), a line or paragraph separator (U+2028,
//   U+2029), or a lone surrogate that stands for no byte.
// - "\UHHHHHHHH" is such a character beyond U+FFFF (the tags U+E0001 on).
// So every shown text stands for one text only. A text is shown once: showing
// a shown text again doubles its backslashes. Text without those characters
// comes back unchanged.
[[nodiscard]] QString displayText(const QString& text);

// Native bytes for showing: valid UTF-8 decoded, then shown as above.
[[nodiscard]] QString displayText(const QByteArray& bytes);

// A path text for the clipboard: the path itself, only each byte that is not
// UTF-8 (which no text can carry) as "\xHH", a NUL as "\x00" and any other
// lone surrogate as "\uHHHH".
[[nodiscard]] QString clipboardText(const QString& path);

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
