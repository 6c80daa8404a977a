// The preview window with a picture, with an SVG (shown as its text) and with
// a folder's facts; the disk map of folders whose names read as markup or
// hold an "&", with the tooltip of one of its tiles.
#include "pulvo_shots.h"

#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>

namespace {

// Parent folders are created first; the contents are written only if the file opens.
void writeContents(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

QString savedPicture(Studio& studio)
{
    // A 640 by 400 picture. The ellipse's centre lies below the image at y 520, and with a
    // vertical radius of 220 its top reaches y 300, so only a hill shows along the bottom 100
    // pixels.
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(0x3B, 0x7D, 0xD8));
    sky.setColorAt(1, QColor(0xF2, 0xB8, 0x6B));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0x2E, 0x5E, 0x3A));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(200, 520), 420, 220);
    painter.end();
    const QString path = studio.home() + QStringLiteral("/Pictures/evening.png");
    QDir().mkpath(QFileInfo(path).path());
    // The path is returned whether or not the save succeeded.
    image.save(path);
    return path;
}

QImage preview(Studio& studio, const QString& path)
{
    // Makes sure the main window exists before it becomes the preview's parent.
    studio.window();
    // The preview lives on the stack and is destroyed once its picture is taken.
    PreviewWindow window(&studio.window());
    window.showFile(path);
    // Blocks until the file has been read, so the picture shows its content rather than a loading
    // state.
    window.waitForReadingForTesting();
    return Studio::picture(&window);
}

QImage previewPicture(Studio& studio)
{
    return preview(studio, savedPicture(studio));
}

QImage previewSvg(Studio& studio)
{
    const QString picture = savedPicture(studio);
    const QString path = studio.home() + QStringLiteral("/Pictures/frame.svg");
    // The SVG refers to the saved picture by its local path, encoded for the file system.
    writeContents(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
                        "     width=\"640\" height=\"400\">\n"
                        "  <image xlink:href=\"" + QFile::encodeName(picture) + "\" width=\"640\" height=\"400\"/>\n"
                        "</svg>\n");
    return preview(studio, path);
}

QImage previewFacts(Studio& studio)
{
    const QString folder = studio.home() + QStringLiteral("/Projects/R&D <b>notes");
    // A 300000-byte file inside a folder whose name holds "&" and "<b>", so the facts show the
    // name as written.
    writeContents(folder + QStringLiteral("/plan.txt"), QByteArray(300'000, 'x'));
    return preview(studio, folder);
}

// The map of a folder named like markup, with the tooltip of its largest tile
// drawn where it shows.
QImage markupNames(Studio& studio)
{
    const QString folder = studio.home() + QStringLiteral("/R&D <b>bold");
    writeContents(folder + QStringLiteral("/<img src=evening.png> big.bin"), QByteArray(3 * MB, 'x'));
    writeContents(folder + QStringLiteral("/Tom & Jerry/episode.mkv"), QByteArray(2 * MB, 'x'));
    writeContents(folder + QStringLiteral("/<i>notes.txt"), QByteArray(MB, 'x'));
    studio.model().setTab(AppModel::Tab::map);
    // Loads this folder into the map rather than the whole home.
    studio.model().diskMap().load(folder);
    studio.window();
    Studio::waitFor([&studio] { return !studio.model().diskMap().loading() && !studio.model().diskMap().nodes().isEmpty(); });
    // The window is pictured first; the tooltip is drawn onto that picture afterwards.
    QImage shot = Studio::picture(&studio.window());

    auto* canvas = Studio::part<DiskMapCanvas>(studio.window(), QStringLiteral("diskMapCanvas"));
    // The tooltip is asked for at the centre of the canvas's first rectangle.
    const QPoint at = canvas->rects().first().center().toPoint();
    QHelpEvent hover(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &hover);
    // Qt's tooltip is a top-level label with this object name; only a visible one is drawn.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("qtooltip_label") || !top->isVisible())
            continue;
        const QImage tip = Studio::picture(top);
        QPainter painter(&shot);
        // Mapped into the window's coordinates and offset by 12 and 16 pixels from the point.
        painter.drawImage(canvas->mapTo(&studio.window(), at) + QPoint(12, 16), tip);
    }
    // Hides the tooltip so it does not stay on screen after the shot.
    QToolTip::hideText();
    return shot;
}

}

QList<Shot> previewShots()
{
    // Each of the four shots is named after the state it pictures.
    return {
        {QStringLiteral("preview-picture"), previewPicture},
        {QStringLiteral("preview-svg-as-text"), previewSvg},
        {QStringLiteral("preview-facts"), previewFacts},
        {QStringLiteral("disk-map-markup-names"), markupNames},
    };
}
