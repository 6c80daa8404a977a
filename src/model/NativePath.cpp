#include "NativePath.h"

#include "model/L10n.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> stepwiseOnly{false};

// The length of the valid UTF-8 sequence at the start of `p`, 0 when invalid
// (overlong forms, surrogates and values beyond U+10FFFF included).
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

// The escape of byte b (0x80 to 0xFF) is U+DC00 + b.
constexpr char16_t escapeBase = 0xDC00;
constexpr char16_t escapeFirst = 0xDC80;
constexpr char16_t escapeLast = 0xDCFF;

void appendUtf8(QByteArray& bytes, char32_t c)
{
    if (c < 0x80) {
        bytes.append(char(c));
    } else if (c < 0x800) {
        bytes.append(char(0xC0 | (c >> 6)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.append(char(0xE0 | (c >> 12)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    } else {
        bytes.append(char(0xF0 | (c >> 18)));
        bytes.append(char(0x80 | ((c >> 12) & 0x3F)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.append(char(0x80 | (c & 0x3F)));
    }
}

// What a shown text escapes: only what no text can carry (bytes that are not
// UTF-8, NUL, lone surrogates), or also every character that would not show
// as itself.
enum class Escapes { untextual, disguises };

// A character that would not show as itself: a control, which moves or
// breaks the line, a format character, which is invisible or reorders the
// text around it, the line and paragraph separators, and every space but the
// plain one, which passes for it (a no-break space, a figure space).
bool disguises(char32_t c)
{
    if (c < 0x20)
        return true;
    if (c < 0x7F)
        return false;
    if (c <= 0x9F)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

// Whether the text at `i` needs an escape; `length` is told how many units
// the character there takes.
bool needsEscape(const QString& text, qsizetype i, Escapes escapes, int& length)
{
    const char16_t unit = text.at(i).unicode();
    length = 1;
    // The backslash that starts every escape stands doubled for itself.
    if (unit == u'\\')
        return escapes == Escapes::disguises;
    if (unit >= 0x20 && unit < 0x7F)
        return false;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        length = 2;
        return escapes == Escapes::disguises
               && disguises(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
    }
    if (QChar::isSurrogate(unit) || unit == 0)
        return true;
    return escapes == Escapes::disguises && disguises(unit);
}

QString escapedText(const QString& text, Escapes escapes)
{
    // Nearly every text shows as it is: it is given back without a copy.
    qsizetype first = 0;
    int length = 1;
    while (first < text.size() && !needsEscape(text, first, escapes, length))
        first += length;
    if (first == text.size())
        return text;

    QString shown;
    shown.reserve(text.size() + 16);
    shown.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); i += length) {
        if (!needsEscape(text, i, escapes, length)) {
            shown.append(QStringView(text).mid(i, length));
            continue;
        }
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c >= escapeFirst && c <= escapeLast)
            shown += QString::asprintf("\\x%02X", unsigned(c - escapeBase));
        else if (c < 0x80)
            shown += QString::asprintf("\\x%02X", unsigned(c));
        else if (c <= 0xFFFF)
            shown += QString::asprintf("\\u%04X", unsigned(c));
        else
            shown += QString::asprintf("\\U%08X", unsigned(c));
    }
    return shown;
}

// One component after another from "/", none of them a link.
UniqueFd openStepwise(const QByteArray& path, int& error)
{
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        error = errno;
        return {};
    }
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty())
            continue;
        UniqueFd next(::openat(current.get(), component.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            error = errno;
            // A link with O_NOFOLLOW | O_DIRECTORY reads as "not a directory"; name it for what it is.
            struct stat st;
            if (error == ENOTDIR && ::fstatat(current.get(), component.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(st.st_mode))
                error = ELOOP;
            return {};
        }
        current = std::move(next);
    }
    return current;
}

}

namespace NativePath {

std::optional<QByteArray> encode(const QString& path)
{
    const auto* units = reinterpret_cast<const char16_t*>(path.utf16());
    const qsizetype size = path.size();
    QByteArray bytes;
    bytes.reserve(size);
    bool escaped = false;
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (c == 0)
            return std::nullopt;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == size || !QChar::isLowSurrogate(units[i + 1]))
                return std::nullopt;
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        } else if (QChar::isLowSurrogate(c)) {
            if (c < escapeFirst || c > escapeLast)
                return std::nullopt;
            bytes.append(char(c - escapeBase));
            escaped = true;
            continue;
        }
        appendUtf8(bytes, c);
    }
    // Escaped bytes that together read as UTF-8 would be a second text for
    // the same name: only the text that decoding gives is taken.
    if (escaped && decode(bytes) != path)
        return std::nullopt;
    return bytes;
}

std::optional<QString> decode(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Most names are plain ASCII.
    if (std::all_of(p, p + bytes.size(), [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = sequenceLength(p + i, bytes.size() - i);
        if (length == 0) {
            text += QChar(char16_t(escapeBase + p[i]));
            ++i;
            continue;
        }
        char32_t c = length == 1 ? p[i] : p[i] & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
        i += length;
    }
    return text;
}

QString displayText(const QByteArray& bytes)
{
    // Bytes show as their text shows; a NUL, which no text of a name holds, as "\x00".
    QStringList parts;
    for (const QByteArray& part : bytes.split('\0'))
        parts.append(displayText(decode(part).value_or(QString())));
    return parts.join(QStringLiteral("\\x00"));
}

QString displayText(const QString& text)
{
    return escapedText(text, Escapes::disguises);
}

QString clipboardText(const QString& path)
{
    return escapedText(path, Escapes::untextual);
}

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

QString refusalText()
{
    return L10n::text(QStringLiteral("il percorso contiene un carattere che nessun nome di file può contenere"),
                      QStringLiteral("the path holds a character that no file name can hold"));
}

UniqueFd openFolderWithoutLinks(const QByteArray& absolutePath, int& error)
{
    error = 0;
    if (!absolutePath.startsWith('/') || absolutePath.contains('\0')) {
        error = EINVAL;
        return {};
    }
    for (const QByteArray& component : absolutePath.split('/')) {
        if (component == "." || component == "..") {
            error = EINVAL;
            return {};
        }
    }
    if (!stepwiseOnly.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolutePath.constData(), &how, sizeof how);
        if (fd >= 0)
            return UniqueFd(int(fd));
        // Only a kernel (or a filter) that does not know the call gets the slow way.
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG) {
            error = errno;
            return {};
        }
    }
    return openStepwise(absolutePath, error);
}

namespace Testing {
void setStepwiseOpening(bool stepwise)
{
    stepwiseOnly.store(stepwise, std::memory_order_relaxed);
}
}

}
