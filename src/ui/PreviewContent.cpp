/*
 * Gathers what a preview shows for one path: name, kind text, dates, size, and for a regular file
 * either a decoded image or the first lines of its text. `read` first takes `lstat` metadata, so
 * links are described rather than followed. Only regular files are then opened, and only when the
 * opened file is the same inode that was seen. An image is tried first; if it fails, a head of at
 * most `maxTextBytes` bytes is read and kept as text only if it is UTF-8 without NUL bytes. The
 * text is then cut to `maxLines` lines.
 */
#include "PreviewContent.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "walk/SysError.h"
#include "walk/UniqueFd.h"

#include <QFile>
#include <QImageReader>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whole milliseconds in UTC, with nanoseconds truncated: tv_sec 2 and tv_nsec 999999999 give 2999
// ms.
QDateTime fromTimespec(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// Birth time of the entry itself, since `AT_SYMLINK_NOFOLLOW` keeps a link unfollowed. Returns
// none when `statx` fails or when the filesystem leaves `STATX_BTIME` out of the returned mask.
std::optional<QDateTime> birthTime(const QByteArray& native)
{
    struct statx extended;
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) != 0
        || !(extended.stx_mask & STATX_BTIME))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(extended.stx_btime.tv_sec) * 1000 + extended.stx_btime.tv_nsec / 1000000,
                                          Qt::UTC);
}

// The head of a file as text: none when it holds a NUL byte or is not UTF-8
// (a sequence cut by the end of the head is not held against it).
std::optional<QString> textOf(QByteArray head, bool cutShort)
{
    // A NUL byte marks the content as binary.
    if (head.contains('\0'))
        return std::nullopt;
    if (cutShort) {
        // Drop a multi-byte sequence that the end of the head split.
        qsizetype end = head.size();
        qsizetype back = 0;
        // Steps back over up to three trailing continuation bytes (10xxxxxx), never past the start
        // of the buffer.
        while (back < 3 && end - back - 1 >= 0 && (uchar(head[end - back - 1]) & 0xC0) == 0x80)
            ++back;
        // If a lead byte (0xC0 or above) comes before them, it is dropped together with its
        // continuations. For example, a head ending E2 82 gives back = 1; the byte before is 0xE2,
        // so the head loses its last two bytes.
        if (end - back - 1 >= 0 && uchar(head[end - back - 1]) >= 0xC0)
            head.truncate(end - back - 1);
    }
    // A stateless decoder handles the whole head in one call, so any invalid byte left after
    // trimming sets `hasError`.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(head);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Rejects empty files and files over `maxImageBytes`, and rewinds the descriptor. `QFile` wraps
// the descriptor without closing it, so the caller's `UniqueFd` stays its owner.
bool readImage(int fd, qint64 bytes, const QSize& maxSize, QImage& image)
{
    if (bytes <= 0 || bytes > PreviewContent::maxImageBytes || ::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    QImageReader reader(&file);
    // The format is judged from the bytes, not the file name, and EXIF orientation is applied.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    const QSize full = reader.size();
    // Asks the reader to decode straight to a reduced size: a 4000×3000 image with a maximum of
    // 800×600 is decoded at 800×600.
    if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
        reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio));
    image = reader.read();
    // Scales once more in case the size was not known ahead of decoding.
    if (!image.isNull() && (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return !image.isNull();
}

}

PreviewContent PreviewContent::read(const QString& path, const QSize& maxImageSize)
{
    PreviewContent content;
    content.path = path;
    content.name = FS::lastComponent(path);
    const QByteArray native = QFile::encodeName(path);

    struct stat status;
    // Empty path or failed `lstat`: only the error text and a kind guessed from the name are
    // filled in, with no dates or size.
    if (path.isEmpty() || ::lstat(native.constData(), &status) != 0) {
        content.problem = QString::fromStdString(systemErrorText(errno));
        content.kindText = Names::kind(path, false);
        return content;
    }
    content.modified = fromTimespec(status.st_mtim);
    content.created = birthTime(native);

    // A symbolic link is not followed; its size is the link's own size from `lstat`.
    if (S_ISLNK(status.st_mode)) {
        content.kindText = L10n::text(QStringLiteral("Collegamento simbolico"), QStringLiteral("Symbolic link"));
        content.size = qint64(status.st_size);
        return content;
    }
    if (S_ISDIR(status.st_mode)) {
        // Directories take their kind from `Names::kind` with the directory flag set, and their
        // size from `FS::size`.
        content.kindText = Names::kind(path, true);
        content.size = FS::size(path);
        return content;
    }
    content.kindText = Names::kind(path, false);
    content.size = qint64(status.st_size);
    // Devices, FIFOs and sockets get metadata only and are never opened.
    if (!S_ISREG(status.st_mode))
        return content;

    // The entry is opened only if it is still the regular file just seen.
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // `O_NOFOLLOW` makes the open fail on a link put in the file's place, and `O_NONBLOCK` keeps a
    // FIFO put there from blocking. The device and inode check catches any other swap since
    // `lstat`. In those cases the metadata is kept, and `problem` is set only when the open itself
    // failed.
    struct stat opened;
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != status.st_dev
        || opened.st_ino != status.st_ino) {
        if (!fd)
            content.problem = QString::fromStdString(systemErrorText(errno));
        return content;
    }
    // The size from the open file replaces the one from `lstat`, in case the file changed in
    // between.
    content.size = qint64(opened.st_size);

    // An entry read as an image is never also read as text.
    if (readImage(fd.get(), opened.st_size, maxImageSize, content.image)) {
        content.kind = Kind::image;
        return content;
    }

    // The buffer holds the smaller of `maxTextBytes` and the file size, so an empty file gives an
    // empty head and no text.
    QByteArray head(qsizetype(std::min<qint64>(maxTextBytes, std::max<qint64>(opened.st_size, 0))), '\0');
    qsizetype got = 0;
    while (got < head.size()) {
        // `pread` reads at an explicit offset, unaffected by the seek in `readImage`. Interrupted
        // calls are retried; an error or end of file stops the loop, and the head is cut to the
        // bytes actually read.
        const ssize_t n = ::pread(fd.get(), head.data() + got, size_t(head.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    head.truncate(got);
    // The head is short when the file holds more bytes than were read.
    const bool cutShort = opened.st_size > got;
    const std::optional<QString> text = textOf(head, cutShort);
    if (!text || text->isEmpty())
        return content;
    QStringList lines = text->split(QLatin1Char('\n'));
    // `textCut` reports a cut by bytes or by line count.
    content.textCut = cutShort || lines.size() > maxLines;
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    content.text = lines.join(QLatin1Char('\n'));
    content.kind = Kind::text;
    return content;
}
