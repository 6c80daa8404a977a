#include "PreviewContent.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/NativePath.h"
#include "model/SmallFile.h"
#include "walk/SysError.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>
#include <QtEndian>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime fromTimespec(const struct timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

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
    if (head.contains('\0'))
        return std::nullopt;
    if (cutShort) {
        // Drop a multi-byte sequence that the end of the head split.
        qsizetype end = head.size();
        qsizetype back = 0;
        while (back < 3 && end - back - 1 >= 0 && (uchar(head[end - back - 1]) & 0xC0) == 0x80)
            ++back;
        if (end - back - 1 >= 0 && uchar(head[end - back - 1]) >= 0xC0)
            head.truncate(end - back - 1);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(head);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The format of a picture whose reader reads nothing but the bytes handed to
// it, told by its first bytes; none for anything else. SVG is never one: its
// reader loads whatever files and addresses the picture refers to.
std::optional<QByteArray> pictureFormat(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.startsWith("BM") && head.size() >= 18) {
        // The size of the header that follows tells a bitmap from a text that starts "BM".
        const quint32 headerSize = qFromLittleEndian<quint32>(head.constData() + 14);
        if (headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64
            || headerSize == 108 || headerSize == 124)
            return QByteArrayLiteral("bmp");
    }
    if (head.startsWith(QByteArrayView("\0\0\1\0", 4)))
        return QByteArrayLiteral("ico");
    if (head.size() >= 3 && head[0] == 'P' && std::isspace(uchar(head[2]))) {
        switch (head[1]) {
        case '1':
        case '4': return QByteArrayLiteral("pbm");
        case '2':
        case '5': return QByteArrayLiteral("pgm");
        case '3':
        case '6': return QByteArrayLiteral("ppm");
        default: break;
        }
    }
    if (head.startsWith("/* XPM */"))
        return QByteArrayLiteral("xpm");
    if (head.startsWith("#define ") && head.contains("_width "))
        return QByteArrayLiteral("xbm");
    return std::nullopt;
}

// Decodes the picture from memory with the reader of that one format: no
// other reader is tried, whatever the bytes look like.
bool decodePicture(const QByteArray& bytes, const QByteArray& format, const QSize& maxSize, QImage& image)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
        reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio));
    image = reader.read();
    if (!image.isNull() && (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return !image.isNull();
}

}

PreviewContent PreviewContent::read(const QString& path, const QSize& maxImageSize)
{
    PreviewContent content;
    content.path = path;
    content.name = FS::displayName(path);
    // The entry's own bytes, also where its name is not UTF-8; a text that
    // no bytes stand for names nothing.
    const std::optional<QByteArray> encoded = NativePath::encode(path);
    const QByteArray native = encoded.value_or(QByteArray());

    struct stat status;
    if (!encoded || native.isEmpty() || ::lstat(native.constData(), &status) != 0) {
        content.problem = !encoded ? NativePath::refusalText()
                                   : QString::fromStdString(systemErrorText(native.isEmpty() ? ENOENT : errno));
        content.kindText = Names::kind(path, false);
        return content;
    }
    content.modified = fromTimespec(status.st_mtim);
    content.created = birthTime(native);

    if (S_ISLNK(status.st_mode)) {
        content.kindText = L10n::text(QStringLiteral("Collegamento simbolico"), QStringLiteral("Symbolic link"));
        content.size = qint64(status.st_size);
        return content;
    }
    if (S_ISDIR(status.st_mode)) {
        content.kindText = Names::kind(path, true);
        content.size = FS::size(path);
        return content;
    }
    content.kindText = Names::kind(path, false);
    content.size = qint64(status.st_size);
    if (!S_ISREG(status.st_mode))
        return content;

    // Read like every file of the disk: only while it is still a regular file
    // (no link followed, nothing swapped in), never blocking, never more than
    // the head a text shows.
    errno = 0;
    const std::optional<QByteArray> head =
        SmallFile::read(path, SmallFile::previewTextBound, SmallFile::Links::refuse, SmallFile::Overflow::truncate);
    if (!head) {
        if (errno != 0)
            content.problem = QString::fromStdString(systemErrorText(errno));
        return content;
    }

    if (const std::optional<QByteArray> format = pictureFormat(*head)) {
        const std::optional<QByteArray> bytes = head->size() < SmallFile::previewTextBound
                                                    ? head
                                                    : SmallFile::read(path, maxImageBytes, SmallFile::Links::refuse);
        if (bytes && decodePicture(*bytes, *format, maxImageSize, content.image)) {
            content.kind = Kind::image;
            return content;
        }
    }

    const bool cutShort = qint64(status.st_size) > head->size();
    const std::optional<QString> text = textOf(*head, cutShort);
    if (!text || text->isEmpty())
        return content;
    QStringList lines = text->split(QLatin1Char('\n'));
    content.textCut = cutShort || lines.size() > maxLines;
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    content.text = lines.join(QLatin1Char('\n'));
    content.kind = Kind::text;
    return content;
}
