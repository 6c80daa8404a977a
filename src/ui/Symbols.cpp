/*
 * Turns symbol names into icons. Each known name maps to a freedesktop theme icon name and to a
 * path drawn in a 16×16 box. `icon` first sets up the theme search paths and theme names once. It
 * then takes the theme icon when the theme has one, and otherwise uses a `DrawnEngine` that
 * strokes the path in the palette's text colour at any size. The result is cached per symbol name,
 * so the first choice sticks. Names missing from the table get no theme name and are drawn as a
 * plain circle.
 */
#include "Symbols.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLineF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>

#include <functional>
#include <mutex>

namespace {

using Drawing = std::function<void(QPainterPath&)>; // in a 16 x 16 box

// One table entry: the theme icon to look up first, and the path to draw when the theme lacks it.
struct Symbol {
    const char* theme; // freedesktop icon name
    Drawing draw;      // the stand-in, stroked with the text colour
};

// A chevron whose point is at x = tip.
void chevron(QPainterPath& p, double tip, double back)
{
    // The two back ends sit at y 3 and 13, with the tip at y 8. `chevron.left` passes tip 5 and
    // back 10, so the point faces left.
    p.moveTo(back, 3);
    p.lineTo(tip, 8);
    p.lineTo(back, 13);
}

void arrowClockwise(QPainterPath& p)
{
    // Qt angles run counter-clockwise, so a sweep of −300° goes clockwise from 60° to 120°,
    // leaving a gap at the top. The arrowhead's corner x of 10.5 matches the arc's start, since 8
    // + 5·cos 60° = 10.5.
    p.arcMoveTo(3, 3, 10, 10, 60);
    p.arcTo(3, 3, 10, 10, 60, -300);
    p.moveTo(10.5, 1.5);
    p.lineTo(10.5, 4.8);
    p.lineTo(13.8, 4.8);
}

void folder(QPainterPath& p)
{
    p.moveTo(1.5, 4);
    p.lineTo(6, 4);
    p.lineTo(7.5, 5.5);
    p.lineTo(14.5, 5.5);
    p.lineTo(14.5, 13);
    p.lineTo(1.5, 13);
    p.closeSubpath();
}

void unknown(QPainterPath& p)
{
    // Drawn for any symbol name missing from the table.
    p.addEllipse(QPointF(8, 8), 5.5, 5.5);
}

// Stand-ins of the results list and its filter bar.

void magnifier(QPainterPath& p)
{
    p.addEllipse(QPointF(7, 7), 4.5, 4.5);
    p.moveTo(10.3, 10.3);
    p.lineTo(14, 14);
}

void magnifierInCircle(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 6.5, 6.5);
    p.addEllipse(QPointF(7.3, 7.3), 2.6, 2.6);
    p.moveTo(9.2, 9.2);
    p.lineTo(11, 11);
}

void crossInCircle(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 6.5, 6.5);
    p.moveTo(5.5, 5.5);
    p.lineTo(10.5, 10.5);
    p.moveTo(10.5, 5.5);
    p.lineTo(5.5, 10.5);
}

void eyeSlashed(QPainterPath& p)
{
    p.moveTo(1.5, 8);
    // Two quadratic curves meet at both ends to form the eye outline; a diagonal stroke then
    // crosses it.
    p.quadTo(8, 1.5, 14.5, 8);
    p.quadTo(8, 14.5, 1.5, 8);
    p.addEllipse(QPointF(8, 8), 2, 2);
    p.moveTo(2.5, 13.5);
    p.lineTo(13.5, 2.5);
}

void chevronDown(QPainterPath& p)
{
    p.moveTo(3, 6);
    p.lineTo(8, 11);
    p.lineTo(13, 6);
}

void trashCan(QPainterPath& p)
{
    p.moveTo(2.5, 4);
    p.lineTo(13.5, 4);
    p.moveTo(6, 4);
    p.lineTo(6, 2);
    p.lineTo(10, 2);
    p.lineTo(10, 4);
    p.moveTo(3.8, 4);
    p.lineTo(4.6, 14);
    p.lineTo(11.4, 14);
    p.lineTo(12.2, 4);
}

void box(QPainterPath& p)
{
    // A box body under a closed lid strip, with a short handle line on the front.
    p.addRect(QRectF(2, 5.5, 12, 8.5));
    p.moveTo(1.5, 2.5);
    p.lineTo(14.5, 2.5);
    p.lineTo(14.5, 5.5);
    p.lineTo(1.5, 5.5);
    p.closeSubpath();
    p.moveTo(6, 8.5);
    p.lineTo(10, 8.5);
}

void stack(QPainterPath& p)
{
    p.moveTo(8, 2);
    p.lineTo(14, 5);
    p.lineTo(8, 8);
    p.lineTo(2, 5);
    p.closeSubpath();
    p.moveTo(2, 8);
    p.lineTo(8, 11);
    p.lineTo(14, 8);
    p.moveTo(2, 11);
    p.lineTo(8, 14);
    p.lineTo(14, 11);
}

void hammer(QPainterPath& p)
{
    p.addRect(QRectF(3, 2, 9, 3.5));
    p.moveTo(7.5, 5.5);
    p.lineTo(7.5, 14.5);
}

void document(QPainterPath& p)
{
    p.moveTo(3.5, 1.5);
    p.lineTo(9.5, 1.5);
    p.lineTo(12.5, 4.5);
    p.lineTo(12.5, 14.5);
    p.lineTo(3.5, 14.5);
    p.closeSubpath();
    p.moveTo(5.5, 8);
    p.lineTo(10.5, 8);
    p.moveTo(5.5, 11);
    p.lineTo(10.5, 11);
}

void gear(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 4, 4);
    p.addEllipse(QPointF(8, 8), 1.5, 1.5);
    for (int i = 0; i < 8; ++i) {
        QLineF spoke(QPointF(8, 8), QPointF(8, 1.5));
        // Each spoke keeps its length of 6.5 while turning by 45°. Moving its start to 0.62 of the
        // way out (about 4.03) makes it begin just outside the rim of radius 4 and end at 6.5.
        spoke.setAngle(spoke.angle() + i * 45);
        spoke.setP1(spoke.pointAt(0.62));
        p.moveTo(spoke.p1());
        p.lineTo(spoke.p2());
    }
}

void computer(QPainterPath& p)
{
    p.addRect(QRectF(1.5, 2.5, 13, 8.5));
    p.moveTo(8, 11);
    p.lineTo(8, 13.5);
    p.moveTo(4.5, 13.8);
    p.lineTo(11.5, 13.8);
}

void paperclip(QPainterPath& p)
{
    p.moveTo(10.5, 5);
    p.lineTo(10.5, 11);
    // Qt arc angles run counter-clockwise from three o'clock. The lower arc turns from the right
    // side of its box through the bottom, and the upper one from the left side through the top,
    // giving the clip's two bends.
    p.arcTo(QRectF(5.5, 8.5, 5, 5), 0, -180);
    p.lineTo(5.5, 3.5);
    p.arcTo(QRectF(5.5, 1, 7, 5), 180, -180);
    p.lineTo(12.5, 11.5);
}

void clockFace(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 6, 6);
    p.moveTo(8, 4.5);
    p.lineTo(8, 8);
    p.lineTo(10.5, 9.5);
}

void downArrow(QPainterPath& p)
{
    p.moveTo(8, 2);
    p.lineTo(8, 10.5);
    p.moveTo(4.5, 7);
    p.lineTo(8, 10.5);
    p.lineTo(11.5, 7);
    p.moveTo(2.5, 14);
    p.lineTo(13.5, 14);
}

void downArrowInCircle(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 6.5, 6.5);
    p.moveTo(8, 4.5);
    p.lineTo(8, 11);
    p.moveTo(5.5, 8.5);
    p.lineTo(8, 11);
    p.lineTo(10.5, 8.5);
}

void dashedSquare(QPainterPath& p)
{
    for (int i = 0; i < 4; ++i) {
        // Four dashes of 1.3 units per side, three units apart: 2.5–3.8, 5.5–6.8, 8.5–9.8 and
        // 11.5–12.8.
        p.moveTo(2.5 + i * 3, 2.5);
        p.lineTo(3.8 + i * 3, 2.5);
        p.moveTo(2.5 + i * 3, 13.5);
        p.lineTo(3.8 + i * 3, 13.5);
        p.moveTo(2.5, 2.5 + i * 3);
        p.lineTo(2.5, 3.8 + i * 3);
        p.moveTo(13.5, 2.5 + i * 3);
        p.lineTo(13.5, 3.8 + i * 3);
    }
}

void twoLobes(QPainterPath& p)
{
    p.addEllipse(QRectF(1.5, 3, 7, 10));
    p.addEllipse(QRectF(7.5, 3, 7, 10));
}

const QHash<QString, Symbol>& table()
{
    // A function-local static is built once, on first use, with thread-safe initialisation. Some
    // drawings serve several names, such as `folder`, `box` and `document`.
    static const QHash<QString, Symbol> symbols = {
        {QStringLiteral("chevron.left"), {"go-previous", [](QPainterPath& p) { chevron(p, 5, 10); }}},
        {QStringLiteral("chevron.right"), {"go-next", [](QPainterPath& p) { chevron(p, 11, 6); }}},
        {QStringLiteral("arrow.clockwise"), {"view-refresh", arrowClockwise}},
        {QStringLiteral("folder"), {"folder", folder}},
        // Results list, filter bar and the category symbols.
        {QStringLiteral("magnifyingglass"), {"edit-find", magnifier}},
        {QStringLiteral("magnifyingglass.circle"), {"system-search", magnifierInCircle}},
        {QStringLiteral("xmark.circle.fill"), {"edit-clear-locationbar-rtl", crossInCircle}},
        {QStringLiteral("eye.slash"), {"view-hidden", eyeSlashed}},
        {QStringLiteral("chevron.down"), {"arrow-down", chevronDown}},
        {QStringLiteral("trash"), {"trash-empty", trashCan}},
        {QStringLiteral("square.stack.3d.up"), {"dialog-layers", stack}},
        {QStringLiteral("shippingbox"), {"draw-cuboid", box}},
        {QStringLiteral("hammer"), {"tools", hammer}},
        {QStringLiteral("folder.badge.gearshape"), {"run-build", folder}},
        {QStringLiteral("arrow.down.app"), {"download", downArrow}},
        {QStringLiteral("app.dashed"), {"edit-select-all", dashedSquare}},
        {QStringLiteral("gearshape.2"), {"run-build-configure", gear}},
        {QStringLiteral("pc"), {"computer", computer}},
        {QStringLiteral("paperclip"), {"mail-attachment", paperclip}},
        {QStringLiteral("doc.text"), {"text-x-generic", document}},
        {QStringLiteral("clock.arrow.circlepath"), {"clock", clockFace}},
        {QStringLiteral("cube.box"), {"package", box}},
        {QStringLiteral("brain"), {"games-hint", twoLobes}},
        {QStringLiteral("arrow.down.circle"), {"folder-download", downArrowInCircle}},
        {QStringLiteral("doc.badge.ellipsis"), {"document-multiple", document}},
    };
    return symbols;
}

// Paints a stand-in at any size, in the palette's text colour of the moment.
class DrawnEngine final : public QIconEngine {
public:
    explicit DrawnEngine(Drawing draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The colour is read from the application palette at every paint, so drawn icons follow
        // palette changes. Disabled mode uses the disabled group, and Selected uses the
        // highlighted-text colour.
        const QPalette palette = QGuiApplication::palette();
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Selected)
            ink = palette.color(QPalette::HighlightedText);
        QPainterPath path;
        draw_(path);
        // The 16-unit box is fitted into the largest centred square. For a 24×20 rect the square
        // side is 20, the x offset 2 and the scale 1.25, so the 1.6 pen draws 2 pixels wide.
        const qreal side = qMin(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        QPen pen(ink, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // The copy shares the same drawing function.
    QIconEngine* clone() const override { return new DrawnEngine(draw_); }

private:
    Drawing draw_;
};

bool isDark(const QPalette& palette)
{
    // A window colour with lightness below 0.5 counts as a dark palette.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

}

namespace Symbols {

void setUpTheme()
{
    static std::once_flag once;
    // Runs once per process, however many callers there are.
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataFolders << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        // Adds each existing `icons` folder under the data locations, plus `/usr/local/share` and
        // `/usr/share`, skipping any already listed.
        for (const QString& folder : dataFolders) {
            const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
            if (!paths.contains(icons) && QDir(icons).exists())
                paths << icons;
        }
        const QString legacy = QDir::home().filePath(QStringLiteral(".icons"));
        // `~/.icons` goes to the front, so it is searched before everything else.
        if (!paths.contains(legacy) && QDir(legacy).exists())
            paths.prepend(legacy);
        QIcon::setThemeSearchPaths(paths);

        const QString breeze = isDark(QGuiApplication::palette()) ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
        const QString named = QIcon::themeName();
        // Breeze, light or dark to match the palette, becomes the theme only when none is named or
        // only `hicolor` is. Otherwise it becomes the fallback, and only when that is empty or
        // `hicolor`, so a theme the desktop chose is kept.
        if (named.isEmpty() || named == QLatin1String("hicolor"))
            QIcon::setThemeName(breeze);
        else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(breeze);
    });
}

QString themeName(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    // An empty string for names missing from the table.
    return found == table().constEnd() ? QString() : QString::fromLatin1(found->theme);
}

QIcon drawnIcon(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    // A missing name gets the `unknown` circle rather than an empty icon.
    return QIcon(new DrawnEngine(found == table().constEnd() ? Drawing(unknown) : found->draw));
}

QIcon icon(const QString& symbol)
{
    setUpTheme();
    // A plain static hash with no lock; its own comment limits it to the GUI thread.
    static QHash<QString, QIcon> made; // GUI thread only
    const auto known = made.constFind(symbol);
    if (known != made.constEnd())
        return *known;
    const QString name = themeName(symbol);
    // The theme is used only when it reports an icon for the name; otherwise the drawn path is
    // used.
    const QIcon icon = !name.isEmpty() && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : drawnIcon(symbol);
    made.insert(symbol, icon);
    return icon;
}

}
