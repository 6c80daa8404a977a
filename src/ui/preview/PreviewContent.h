#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// What the preview window shows of one entry: the picture of an image file
// (scaled to fit), the first lines of a text file, or else the entry's facts.
// Read off the GUI thread. Nothing is handed to another program, and no link
// is followed: a symbolic link shows its own facts, and a file is read only
// while it is a regular file (never a pipe or device whose opening or reading
// could block). Pictures are decoded from the bytes read, and only in formats
// whose reader reads nothing else: an SVG, which may refer to other files,
// shows as its text.
struct PreviewContent {
    enum class Kind { image, text, facts };

    Kind kind = Kind::facts;
    QString path;
    QString name; // the last component, as it is shown (escaped)
    QImage image;         // image: at most the size asked for, proportions kept
    QString text;         // text: the first lines
    bool textCut = false; // text: more follows
    // Facts, shown in every case.
    QString kindText;
    std::optional<qint64> size; // bytes; for a folder, what it takes on disk
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    QString problem; // why the entry could not be read, as the system says it

    static constexpr int maxLines = 200;
    // The largest picture file decoded; a text's head is SmallFile::previewTextBound.
    static constexpr qint64 maxImageBytes = 256LL * 1024 * 1024;

    // Blocks while it reads; a folder's size is measured with a walk.
    static PreviewContent read(const QString& path, const QSize& maxImageSize);
};
