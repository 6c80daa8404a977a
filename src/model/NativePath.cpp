#include "NativePath.h"

#include "model/L10n.h"

#include <QFile>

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

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = sequenceLength(p + i, bytes.size() - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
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
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.contains('\0') || QFile::decodeName(bytes) != path)
        return std::nullopt;
    return bytes;
}

std::optional<QString> decode(const QByteArray& bytes)
{
    if (bytes.contains('\0') || !isValidUtf8(bytes))
        return std::nullopt;
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

QString displayText(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = sequenceLength(p + i, bytes.size() - i);
        if (length > 0 && p[i] != 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + runStart, i - runStart);
        text += QString::asprintf("\\x%02X", unsigned(p[i]));
        runStart = ++i;
    }
    text += QString::fromUtf8(bytes.constData() + runStart, bytes.size() - runStart);
    return text;
}

QString displayText(const QString& refusedText)
{
    QString text;
    text.reserve(refusedText.size());
    for (qsizetype i = 0; i < refusedText.size(); ++i) {
        const QChar c = refusedText.at(i);
        if (c.isHighSurrogate() && i + 1 < refusedText.size() && refusedText.at(i + 1).isLowSurrogate()) {
            text += c;
            text += refusedText.at(++i);
        } else if (c.isSurrogate()) {
            text += QString::asprintf("\\u%04X", unsigned(c.unicode()));
        } else if (c.unicode() == 0) {
            text += QStringLiteral("\\x00");
        } else {
            text += c;
        }
    }
    return text;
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
