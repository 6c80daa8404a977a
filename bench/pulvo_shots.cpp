// pulvo-shots: renders the main window, the sheets, the help window and the tray
// menu in each of their states, with a fixture model, to PNG files named
// <lang>-<palette>-<shot>.png.
//
//   pulvo-shots OUTDIR [--lang it|en] [--only NAME] [--screen WxH] [--scale S]
//       Both languages unless --lang is given, each in a light and a dark
//       palette; every pass runs in a process of its own, as the language and
//       the icon theme are chosen once per process.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise, on a
// screen of WxH device pixels (1920x1200 unless --screen is given) at the
// scale S (1 unless --scale is given): the windows fit that screen as they
// would on a desktop's, and a window that does not is reported.
#include "pulvo_shots.h"

#include "model/L10n.h"
#include "ui/shell/PulvoApp.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QProcess>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Every shot, by window. Another window's shots join as one more list here.
QList<Shot> allShots()
{
    QList<Shot> shots;
    shots << mainWindowShots() << sheetShots() << previewShots();
    return shots;
}

int usage()
{
    std::fprintf(stderr, "usage: pulvo-shots OUTDIR [--lang it|en] [--only NAME] [--screen WxH] [--scale S]\n");
    return 2;
}

// The value after `name` among the program's arguments, read before the
// application exists (the screen must be set up before it).
QByteArray rawOption(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return argv[i + 1];
    return {};
}

// The offscreen platform with one screen of `size` device pixels at `scale`,
// described in a file that lives as long as `folder`. False for a size or
// scale that does not read.
bool setUpScreen(const QByteArray& size, const QByteArray& scale, const QTemporaryDir& folder)
{
    const QList<QByteArray> sides = size.split('x');
    bool wide = false, high = false, scaled = false;
    const int width = sides.size() == 2 ? sides[0].toInt(&wide) : 0;
    const int height = sides.size() == 2 ? sides[1].toInt(&high) : 0;
    const double factor = scale.toDouble(&scaled);
    if (!wide || !high || !scaled || width < 320 || height < 240 || factor < 0.5 || factor > 4)
        return false;
    QFile config(folder.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config.fileName()));
    qputenv("QT_SCALE_FACTOR", scale);
    return true;
}

QString option(QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

void useDarkPalette()
{
    QPalette dark;
    const QColor window(0x2A, 0x2A, 0x2D), base(0x1E, 0x1E, 0x21), text(0xEC, 0xEC, 0xEE), button(0x3B, 0x3B, 0x3F);
    // Every group gets every role, as a desktop's dark scheme gives them: a
    // role left at the light default shows through, e.g. as the white etching
    // under a disabled menu line.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window.lighter(110));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, button);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x2F, 0x6F, 0xDB));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Link, QColor(0x6C, 0xA8, 0xFF));
        dark.setColor(group, QPalette::ToolTipBase, button);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, text.darker(160));
        dark.setColor(group, QPalette::Light, button.lighter(130));
        dark.setColor(group, QPalette::Midlight, button.lighter(115));
        dark.setColor(group, QPalette::Mid, button.darker(120));
        dark.setColor(group, QPalette::Dark, button.darker(150));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    const QColor dimmed(0x7A, 0x7A, 0x7E);
    dark.setColor(QPalette::Disabled, QPalette::Window, window);
    dark.setColor(QPalette::Disabled, QPalette::Base, base);
    dark.setColor(QPalette::Disabled, QPalette::Button, button.darker(110));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, dimmed);
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4A, 0x4A, 0x50));
    QApplication::setPalette(dark);
}

// One pass: one language, one palette, in this process.
int pass(const QString& outDir, const QString& lang, bool dark, const QString& only)
{
    L10n::setItalianForTesting(lang == QLatin1String("it"));
    PulvoApp::installQtTranslations();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark)
        useDarkPalette();
    int failures = 0;
    for (const Shot& shot : allShots()) {
        if (!only.isEmpty() && shot.name != only)
            continue;
        const QString file = QDir(outDir).filePath(
            QStringLiteral("%1-%2-%3.png").arg(lang, dark ? QStringLiteral("dark") : QStringLiteral("light"), shot.name));
        QImage picture;
        {
            Studio studio;
            picture = shot.take(studio);
        }
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "pulvo-shots: could not render %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const QByteArray screen = rawOption(argc, argv, "--screen");
    const QByteArray scale = rawOption(argc, argv, "--scale");
    QTemporaryDir screenFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && !setUpScreen(screen.isEmpty() ? QByteArrayLiteral("1920x1200") : screen,
                        scale.isEmpty() ? QByteArrayLiteral("1") : scale, screenFolder))
        return usage();
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const QString lang = option(args, QStringLiteral("--lang"));
    const QString palette = option(args, QStringLiteral("--palette"));
    const QString only = option(args, QStringLiteral("--only"));
    option(args, QStringLiteral("--screen"));
    option(args, QStringLiteral("--scale"));
    // An option it does not know (--help) is no folder to write pictures to.
    if (args.size() != 1 || args.first().startsWith(u'-')
        || (!lang.isEmpty() && lang != QLatin1String("it") && lang != QLatin1String("en")))
        return usage();
    const QString outDir = args.first();
    if (!QDir().mkpath(outDir))
        return usage();

    if (!lang.isEmpty() && !palette.isEmpty())
        return pass(outDir, lang, palette == QLatin1String("dark"), only);

    int status = 0;
    const QStringList languages = lang.isEmpty() ? QStringList{QStringLiteral("it"), QStringLiteral("en")}
                                                 : QStringList{lang};
    for (const QString& language : languages) {
        for (const QString& shade : {QStringLiteral("light"), QStringLiteral("dark")}) {
            QStringList passArgs{outDir, QStringLiteral("--lang"), language, QStringLiteral("--palette"), shade};
            if (!only.isEmpty())
                passArgs << QStringLiteral("--only") << only;
            // The pass inherits the screen set up here, and its description
            // lives until the pass ends.
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), passArgs);
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                status = 1;
        }
    }
    return status;
}
