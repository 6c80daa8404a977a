#pragma once

#include "walk/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Paths as the system calls receive them. A path text is turned into bytes
// once, and what is judged and what is acted on are those same bytes: a text
// whose bytes would name something else is refused instead.
namespace NativePath {

// The bytes of `path`, or nothing when no bytes stand for it faithfully: a NUL
// would cut the path short in every system call, and a lone surrogate has no
// encoding (it would turn into another name).
[[nodiscard]] std::optional<QByteArray> encode(const QString& path);

// The text of bytes that came from the system (a folder listing, a resolved
// path): exact when they are valid UTF-8, otherwise nothing, since any text
// would name other bytes.
[[nodiscard]] std::optional<QString> decode(const QByteArray& bytes);

// Native bytes for showing to the user: valid UTF-8 as it stands, every other
// byte as "\xHH", so that a name that is not UTF-8 is still told apart.
[[nodiscard]] QString displayText(const QByteArray& bytes);

// A text that `encode` refused, for showing: each NUL as "\x00" and each lone
// surrogate as "\uHHHH".
[[nodiscard]] QString displayText(const QString& refusedText);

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
