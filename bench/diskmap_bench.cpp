// diskmap-bench: the disk map's widgets outside the application.
//
//   diskmap-bench paint [--runs N] [--nodes N] [--size WxH]
//       Repaints a map of N entries (default 200: 120 tiles and the others
//       tile) N times and prints the median, minimum and maximum time of one
//       full repaint in milliseconds as JSON.
//   diskmap-bench shot --out FILE.png [--lang it|en] [--size WxH] [--dark]
//                      [--hover N] [--state map|measuring|empty] FOLDER
//       Renders the disk-map view of FOLDER (taken as the home folder) to a
//       picture, after measuring it; --hover N puts the pointer on tile N.
//   diskmap-bench preview --out FILE.png [--lang it|en] [--dark] PATH
//       Renders the preview window showing PATH, named by the argument's own
//       bytes (also where they are not UTF-8).
//   diskmap-bench progress --out FILE.png [--fraction F] MESSAGE
//       Renders the progress pane (a spinner without --fraction).
//   diskmap-bench load [--size WxH] FOLDER
//       Shows the disk-map view, has it measure FOLDER as a click on its tile
//       would, paints the map, and prints as JSON the entries and tiles shown,
//       the seconds the load took, and this process's resident memory in MB
//       before the load, after it, and at its highest (VmRSS, VmHWM).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "ProcessMemory.h"
#include "diskmap/DiskMapModel.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/ProgressPane.h"
#include "ui/preview/PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: diskmap-bench paint [--runs N] [--nodes N] [--size WxH]\n"
                         "       diskmap-bench shot --out FILE.png [--lang it|en] [--size WxH] [--dark] [--hover N] "
                         "[--state map|measuring|empty] FOLDER\n"
                         "       diskmap-bench preview --out FILE.png [--lang it|en] [--dark] PATH\n"
                         "       diskmap-bench progress --out FILE.png [--fraction F] MESSAGE\n"
                         "       diskmap-bench load [--size WxH] FOLDER\n");
    return 2;
}

QString option(QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

bool flag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

QSize sizeOf(const QString& text, QSize fallback)
{
    const QStringList parts = text.split('x');
    if (parts.size() != 2)
        return fallback;
    return QSize(parts[0].toInt(), parts[1].toInt());
}

// Entries as a home folder has them: sizes over six orders of magnitude, a mix
// of folders and files of every colour group, largest first.
QList<DiskMapModel::Node> syntheticNodes(int count)
{
    static const char* names[] = {"Projects", "Movies/clip.mov", "photo.jpg", "backup.zip", "disk.dmg",
                                  "Tool.app", "report.pdf", "song.flac", "notes.txt", "Library"};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(4, 10);
    QList<DiskMapModel::Node> nodes;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(names[i % 10]).replace('/', '-') + QString::number(i);
        const bool isDir = i % 10 == 0 || i % 10 == 5 || i % 10 == 9;
        nodes.append({QStringLiteral("/home/user/") + name, qint64(std::pow(10.0, exponent(random))), isDir});
    }
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    return nodes;
}

int paint(QStringList args)
{
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("300")).toInt();
    const int count = option(args, QStringLiteral("--nodes"), QStringLiteral("200")).toInt();
    const QSize size = sizeOf(option(args, QStringLiteral("--size")), QSize(1004, 600));

    DiskMapCanvas canvas;
    canvas.resize(size);
    canvas.setNodes(syntheticNodes(count));
    canvas.show();
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    QList<double> times;
    for (int i = 0; i < runs + 5; ++i) {
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        canvas.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        if (i >= 5) // the first few warm caches up
            times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const QJsonObject result{{"tiles", double(canvas.tiles().size())},
                             {"runs", double(times.size())},
                             {"medianMs", times[times.size() / 2]},
                             {"minMs", times.first()},
                             {"maxMs", times.last()}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}

void usePalette(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!dark)
        return;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x20));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x58));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(palette);
}

int shot(QStringList args)
{
    const QString out = option(args, QStringLiteral("--out"));
    const QString lang = option(args, QStringLiteral("--lang"), QStringLiteral("en"));
    const QSize size = sizeOf(option(args, QStringLiteral("--size")), QSize(1020, 640));
    const int hover = option(args, QStringLiteral("--hover"), QStringLiteral("-1")).toInt();
    const QString state = option(args, QStringLiteral("--state"), QStringLiteral("map"));
    const bool dark = flag(args, QStringLiteral("--dark"));
    if (out.isEmpty() || args.size() != 1)
        return usage();
    L10n::setItalianForTesting(lang == QLatin1String("it"));
    FS::Testing::setHome(QDir(args.first()).absolutePath());
    usePalette(dark);

    DiskMapModel model;
    DiskMapView view(model);
    view.setFullDiskAccess(state != QLatin1String("empty"));
    view.resize(size);
    if (state == QLatin1String("empty"))
        model.load(FS::home() + QStringLiteral("/.pulvo-no-such-folder"));
    view.show();
    if (state == QLatin1String("measuring")) {
        // Before the run's result is delivered: only layouts are settled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const bool saved = view.grab().save(out);
        model.waitForRunsForTesting();
        return saved ? 0 : 1;
    }
    model.waitForRunsForTesting();
    QApplication::processEvents();
    auto* canvas = view.findChild<DiskMapCanvas*>(QStringLiteral("diskMapCanvas"));
    if (!canvas)
        return 1;
    if (hover >= 0 && hover < canvas->tiles().size()) {
        const QPointF at = canvas->tiles()[hover].rect.center();
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QApplication::processEvents();
    const bool saved = view.grab().save(out);
    model.waitForRunsForTesting();
    return saved ? 0 : 1;
}

int preview(QStringList args)
{
    const QString out = option(args, QStringLiteral("--out"));
    const QString lang = option(args, QStringLiteral("--lang"), QStringLiteral("en"));
    const bool dark = flag(args, QStringLiteral("--dark"));
    if (out.isEmpty() || args.size() != 1)
        return usage();
    L10n::setItalianForTesting(lang == QLatin1String("it"));
    usePalette(dark);
    PreviewWindow window;
    const QString path = args.first();
    window.showFile(QDir::isAbsolutePath(path) ? FS::standardized(path)
                                               : FS::expandedFolder(QStringLiteral("./") + path).value_or(path));
    window.waitForReadingForTesting();
    QApplication::processEvents();
    return window.grab().save(out) ? 0 : 1;
}

int progress(QStringList args)
{
    const QString out = option(args, QStringLiteral("--out"));
    const QString fraction = option(args, QStringLiteral("--fraction"));
    if (out.isEmpty() || args.size() != 1)
        return usage();
    usePalette(false);
    ProgressPane pane(args.first(), fraction.isEmpty() ? std::nullopt : std::optional<double>(fraction.toDouble()));
    pane.resize(860, 400);
    pane.show();
    QApplication::processEvents();
    return pane.grab().save(out) ? 0 : 1;
}

int load(QStringList args)
{
    const QSize size = sizeOf(option(args, QStringLiteral("--size")), QSize(1020, 640));
    if (args.size() != 1)
        return usage();
    const QString folder = FS::standardized(QDir(args.first()).absolutePath());
    usePalette(false);
    // The view first shows the home folder: one that does not exist, so that
    // the figures before the load are those of the window alone.
    FS::Testing::setHome(folder + QStringLiteral("/.pulvo-bench-no-such-folder"));

    DiskMapModel model;
    DiskMapView view(model);
    view.resize(size);
    view.show();
    model.waitForRunsForTesting();
    QApplication::processEvents();
    (void)view.grab();
    const double before = ProcessMemory::statusMB("VmRSS");

    QElapsedTimer timer;
    timer.start();
    model.load(folder);
    model.waitForRunsForTesting();
    QApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    (void)view.grab();
    auto* canvas = view.findChild<DiskMapCanvas*>(QStringLiteral("diskMapCanvas"));
    const QJsonObject result{{"entries", double(model.nodes().size() + model.others().count)},
                             {"tiles", double(canvas ? canvas->tiles().size() : 0)},
                             {"seconds", seconds},
                             {"rssBeforeMB", before},
                             {"rssMB", ProcessMemory::statusMB("VmRSS")},
                             {"hwmMB", ProcessMemory::statusMB("VmHWM")}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The arguments Qt left, as their bytes give them: a path whose name is
    // not UTF-8 still names that entry.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << NativePath::decode(QByteArray(argv[i])).value_or(QString());
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("paint"))
        return paint(args);
    if (command == QLatin1String("shot"))
        return shot(args);
    if (command == QLatin1String("preview"))
        return preview(args);
    if (command == QLatin1String("progress"))
        return progress(args);
    if (command == QLatin1String("load"))
        return load(args);
    return usage();
}
