/*
 * Maps each symbol name to a freedesktop icon name and a path drawn in a 16 x 16 box, and builds
 * icons from that single table. icon() first sets up the theme search paths and theme name. It
 * then returns one cached icon per name: the theme's icon when the table names one the theme has,
 * and otherwise a QIcon whose DrawnEngine strokes the path in the palette's text colour at any
 * requested size. Names missing from the table get a plain circle. The table, the cache and the
 * setup guard are function-local statics, created on first use.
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

#include <cmath>
#include <functional>
#include <mutex>

namespace {

using Drawing = std::function<void(QPainterPath&)>; // in a 16 x 16 box

// Entries with an empty theme name always take the drawing in icon(), because the theme lookup is
// skipped.
struct Symbol {
    const char* theme; // freedesktop icon name
    Drawing draw;      // the stand-in, stroked with the text colour
};

// A chevron whose point is at x = tip.
void chevron(QPainterPath& p, double tip, double back)
{
    // The point faces left when tip is below back: chevron.left passes tip 5, back 10, and
    // chevron.right passes 11, 6.
    p.moveTo(back, 3);
    p.lineTo(tip, 8);
    p.lineTo(back, 13);
}

void arrowClockwise(QPainterPath& p)
{
    // Qt measures angles counterclockwise from three o'clock, and the -300 sweep runs clockwise
    // from 60 to 120 degrees. That leaves the top 60 degrees open. The two lines after it form the
    // head at the arc's start, near x = 10.5.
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

// Symbols of the main window's bars and panes.
void internalDrive(QPainterPath& p)
{
    p.addRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
    p.moveTo(11, 8);
    p.lineTo(12.5, 8);
}

void arrowDownCircle(QPainterPath& p)
{
    p.addEllipse(QPointF(8, 8), 6.5, 6.5);
    p.moveTo(8, 4.5);
    p.lineTo(8, 11);
    p.moveTo(5.2, 8.4);
    p.lineTo(8, 11.2);
    p.lineTo(10.8, 8.4);
}

void clockArrow(QPainterPath& p)
{
    // The arc leaves open the 40 degrees on the left (160 to 200), where the head goes. The last
    // stroke is the two hands, drawn from the centre up and then out to the right.
    p.arcMoveTo(2, 2, 12, 12, 160);
    p.arcTo(2, 2, 12, 12, 160, -320);
    p.moveTo(0.8, 6);
    p.lineTo(2.3, 8.6);
    p.lineTo(4.6, 6.6);
    p.moveTo(8, 4.8);
    p.lineTo(8, 8);
    p.lineTo(10.4, 9.4);
}

// A four-pointed star with curved sides.
void star(QPainterPath& p, QPointF c, double r)
{
    // Each side is a quadratic curve whose control point is the centre itself, so the sides bow
    // inward and the four points at distance r stay sharp.
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c, QPointF(c.x() + r, c.y()));
    p.quadTo(c, QPointF(c.x(), c.y() + r));
    p.quadTo(c, QPointF(c.x() - r, c.y()));
    p.quadTo(c, QPointF(c.x(), c.y() - r));
}

void sparkles(QPainterPath& p)
{
    star(p, QPointF(6.5, 9), 5.5);
    star(p, QPointF(12.5, 3.5), 2.5);
    star(p, QPointF(12.5, 12.5), 1.8);
}

void lockShield(QPainterPath& p)
{
    p.moveTo(8, 1.5);
    p.lineTo(13.5, 3.5);
    p.lineTo(13.5, 8);
    p.quadTo(13.5, 12.5, 8, 14.5);
    p.quadTo(2.5, 12.5, 2.5, 8);
    p.lineTo(2.5, 3.5);
    p.closeSubpath();
    // The lock's body, then its shackle: up the left side, over a half circle of radius 1.2
    // centred at (8, 6.2), and down the right side to the body.
    p.addRect(QRectF(6, 7.5, 4, 3.5));
    p.moveTo(6.8, 7.5);
    p.lineTo(6.8, 6.2);
    p.arcTo(6.8, 5, 2.4, 2.4, 180, -180);
    p.lineTo(9.2, 7.5);
}

void checkmarkSeal(QPainterPath& p)
{
    // A seal with twelve soft points around a check mark.
    for (int i = 0; i <= 24; ++i) {
        // Indices 0 to 24 give 25 points 15 degrees apart. Even ones lie at radius 6.8 and odd
        // ones at 5.8, which makes 12 outer points. Point 24 lands on point 0, so the outline
        // closes without closeSubpath.
        const double angle = i * M_PI / 12;
        const double r = i % 2 == 0 ? 6.8 : 5.8;
        const QPointF at(8 + r * std::cos(angle), 8 + r * std::sin(angle));
        if (i == 0)
            p.moveTo(at);
        else
            p.lineTo(at);
    }
    p.moveTo(5.2, 8.2);
    p.lineTo(7.2, 10.2);
    p.lineTo(10.9, 6.2);
}

void unknown(QPainterPath& p)
{
    // Drawn for any name missing from the table.
    p.addEllipse(QPointF(8, 8), 5.5, 5.5);
}

// Stand-ins of the results list and its filter bar, as strokes of straight
// segments (a stroke that ends where it began is a closed outline) and circles.

using Stroke = std::initializer_list<QPointF>;

// Each stroke needs at least one point, because its first point is read without a check. One point
// gives a bare moveTo, which draws nothing.
void strokes(QPainterPath& p, std::initializer_list<Stroke> list)
{
    for (const Stroke& stroke : list) {
        const QPointF* point = stroke.begin();
        p.moveTo(*point);
        for (++point; point != stroke.end(); ++point)
            p.lineTo(*point);
    }
}

void circle(QPainterPath& p, double x, double y, double radius)
{
    p.addEllipse(QPointF(x, y), radius, radius);
}

void magnifier(QPainterPath& p)
{
    circle(p, 7, 7, 4.5);
    // The handle starts just outside the lens rim (7 + 4.5 / √2 ≈ 10.2) and runs to the box's
    // corner.
    strokes(p, {{{10.3, 10.3}, {14, 14}}});
}

void magnifierInCircle(QPainterPath& p)
{
    circle(p, 8, 8, 6.5);
    circle(p, 7.3, 7.3, 2.6);
    strokes(p, {{{9.2, 9.2}, {11, 11}}});
}

void crossInCircle(QPainterPath& p)
{
    circle(p, 8, 8, 6.5);
    strokes(p, {{{5.5, 5.5}, {10.5, 10.5}}, {{10.5, 5.5}, {5.5, 10.5}}});
}

void eyeSlashed(QPainterPath& p)
{
    p.moveTo(1.5, 8);
    // Two quadratic curves form the almond outline of the eye, the small circle is the pupil, and
    // the diagonal stroke is the slash.
    p.quadTo(8, 1.5, 14.5, 8);
    p.quadTo(8, 14.5, 1.5, 8);
    circle(p, 8, 8, 2);
    strokes(p, {{{2.5, 13.5}, {13.5, 2.5}}});
}

void chevronDown(QPainterPath& p)
{
    strokes(p, {{{3, 6}, {8, 11}, {13, 6}}});
}

void trashCan(QPainterPath& p)
{
    strokes(p, {{{2.5, 4}, {13.5, 4}}, {{6, 4}, {6, 2}, {10, 2}, {10, 4}}, {{3.8, 4}, {4.6, 14}, {11.4, 14}, {12.2, 4}}});
}

void box(QPainterPath& p)
{
    // The body and the lid are closed by repeating their first point; the short line is the
    // handle.
    strokes(p, {{{2, 5.5}, {14, 5.5}, {14, 14}, {2, 14}, {2, 5.5}},
                {{1.5, 2.5}, {14.5, 2.5}, {14.5, 5.5}, {1.5, 5.5}, {1.5, 2.5}},
                {{6, 8.5}, {10, 8.5}}});
}

void stack(QPainterPath& p)
{
    strokes(p, {{{8, 2}, {14, 5}, {8, 8}, {2, 5}, {8, 2}}, {{2, 8}, {8, 11}, {14, 8}}, {{2, 11}, {8, 14}, {14, 11}}});
}

void hammer(QPainterPath& p)
{
    strokes(p, {{{3, 2}, {12, 2}, {12, 5.5}, {3, 5.5}, {3, 2}}, {{7.5, 5.5}, {7.5, 14.5}}});
}

void document(QPainterPath& p)
{
    strokes(p, {{{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}, {3.5, 1.5}},
                {{5.5, 8}, {10.5, 8}},
                {{5.5, 11}, {10.5, 11}}});
}

void gear(QPainterPath& p)
{
    circle(p, 8, 8, 4);
    circle(p, 8, 8, 1.5);
    // Eight teeth, one every 45 degrees. Each is the outer part of a radius 6.5 long turned by i *
    // 45, beginning 0.62 of the way out (about 4.0), which is where the radius-4 body circle lies.
    for (int i = 0; i < 8; ++i) {
        QLineF spoke(QPointF(8, 8), QPointF(8, 1.5));
        spoke.setAngle(spoke.angle() + i * 45);
        strokes(p, {{spoke.pointAt(0.62), spoke.p2()}});
    }
}

void computer(QPainterPath& p)
{
    strokes(p, {{{1.5, 2.5}, {14.5, 2.5}, {14.5, 11}, {1.5, 11}, {1.5, 2.5}}, {{8, 11}, {8, 13.5}}, {{4.5, 13.8}, {11.5, 13.8}}});
}

void paperclip(QPainterPath& p)
{
    p.moveTo(10.5, 5);
    p.lineTo(10.5, 11);
    // The lower arc turns the right side back up through a U 5 wide; the upper arc turns the left
    // side over through a wider U 7 wide.
    p.arcTo(QRectF(5.5, 8.5, 5, 5), 0, -180);
    p.lineTo(5.5, 3.5);
    p.arcTo(QRectF(5.5, 1, 7, 5), 180, -180);
    p.lineTo(12.5, 11.5);
}

void downArrow(QPainterPath& p)
{
    strokes(p, {{{8, 2}, {8, 10.5}}, {{4.5, 7}, {8, 10.5}, {11.5, 7}}, {{2.5, 14}, {13.5, 14}}});
}

void downArrowInCircle(QPainterPath& p)
{
    circle(p, 8, 8, 6.5);
    strokes(p, {{{8, 4.5}, {8, 11}}, {{5.5, 8.5}, {8, 11}, {10.5, 8.5}}});
}

void dashedSquare(QPainterPath& p)
{
    for (int i = 0; i < 4; ++i) {
        // Dashes start at 2.5, 5.5, 8.5 and 11.5 and are 1.3 long, so the last ends at 12.8. Each
        // pass draws one dash on each of the four sides.
        const double from = 2.5 + i * 3;
        const double to = from + 1.3;
        strokes(p, {{{from, 2.5}, {to, 2.5}}, {{from, 13.5}, {to, 13.5}}, {{2.5, from}, {2.5, to}}, {{13.5, from}, {13.5, to}}});
    }
}

void twoLobes(QPainterPath& p)
{
    // The two ellipses overlap between x = 7.5 and 8.5, so the lobes touch in the middle.
    p.addEllipse(QRectF(1.5, 3, 7, 10));
    p.addEllipse(QRectF(7.5, 3, 7, 10));
}

// Sheets, help window and tray.
void circle(QPainterPath& p)
{
    // The shared outer ring of the sheet and tray symbols: radius 6.5 about the centre.
    p.addEllipse(QPointF(8, 8), 6.5, 6.5);
}

void minusCircle(QPainterPath& p)
{
    circle(p);
    p.moveTo(5, 8);
    p.lineTo(11, 8);
}

void numberedCircle(QPainterPath& p, int digit)
{
    circle(p);
    // Any digit other than 1 or 2 draws a 3. The table passes only 1, 2 and 3.
    switch (digit) {
    case 1:
        p.moveTo(6.6, 6.2);
        p.lineTo(8.4, 4.8);
        p.lineTo(8.4, 11.2);
        break;
    case 2:
        p.moveTo(6, 6.4);
        p.cubicTo(6, 4.2, 10, 4.2, 10, 6.4);
        p.cubicTo(10, 7.9, 6, 9.4, 6, 11.2);
        p.lineTo(10.2, 11.2);
        break;
    default:
        p.moveTo(6.1, 4.9);
        p.lineTo(9.9, 4.9);
        p.lineTo(7.9, 7.5);
        p.cubicTo(10.7, 7.5, 10.7, 11.4, 8, 11.4);
        p.cubicTo(7.1, 11.4, 6.4, 11, 6, 10.4);
        break;
    }
}

void shield(QPainterPath& p)
{
    p.moveTo(8, 1.5);
    p.cubicTo(10, 2.7, 12, 3.2, 14, 3.3);
    p.cubicTo(14, 9, 12, 12.5, 8, 14.5);
    p.cubicTo(4, 12.5, 2, 9, 2, 3.3);
    p.cubicTo(4, 3.2, 6, 2.7, 8, 1.5);
    p.closeSubpath();
}

void checkmarkShield(QPainterPath& p)
{
    shield(p);
    p.moveTo(5.4, 8);
    p.lineTo(7.3, 10);
    p.lineTo(10.8, 5.8);
}

void drive(QPainterPath& p)
{
    p.addRoundedRect(QRectF(1.5, 5, 13, 6.5), 1.5, 1.5);
    // A segment 0.1 long, stroked with the round cap at width 1.6, shows as a dot.
    p.moveTo(11.5, 8.25);
    p.lineTo(11.6, 8.25);
}

void driveWarning(QPainterPath& p)
{
    // A shorter drive body on the left makes room for an exclamation mark on the right: a bar,
    // then a dot drawn the same way as drive's.
    p.addRoundedRect(QRectF(1.5, 6, 9, 6), 1.5, 1.5);
    p.moveTo(13, 2.5);
    p.lineTo(13, 9.5);
    p.moveTo(13, 12.6);
    p.lineTo(13, 12.7);
}

const QHash<QString, Symbol>& table()
{
    // Several names share one drawing (box, document, gear and folder are each used twice), and
    // download is the theme name of two entries.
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
        {QStringLiteral("clock.arrow.circlepath"), {"document-open-recent", clockArrow}},
        {QStringLiteral("cube.box"), {"package", box}},
        {QStringLiteral("brain"), {"games-hint", twoLobes}},
        {QStringLiteral("arrow.down.circle"), {"folder-download", downArrowInCircle}},
        {QStringLiteral("doc.badge.ellipsis"), {"document-multiple", document}},
        // The main window's bars and panes.
        {QStringLiteral("internaldrive.fill"), {"drive-harddisk", internalDrive}},
        {QStringLiteral("arrow.down.circle.fill"), {"download", arrowDownCircle}},
        {QStringLiteral("gearshape"), {"configure", gear}},
        {QStringLiteral("sparkles"), {"tools-wizard", sparkles}},
        {QStringLiteral("lock.shield"), {"security-high", lockShield}},
        {QStringLiteral("checkmark.seal"), {"emblem-success", checkmarkSeal}},
        // Sheets, help window and tray.
        {QStringLiteral("minus.circle.fill"), {"", minusCircle}},
        {QStringLiteral("checkmark.shield.fill"), {"", checkmarkShield}},
        {QStringLiteral("1.circle"), {"", [](QPainterPath& p) { numberedCircle(p, 1); }}},
        {QStringLiteral("2.circle"), {"", [](QPainterPath& p) { numberedCircle(p, 2); }}},
        {QStringLiteral("3.circle"), {"", [](QPainterPath& p) { numberedCircle(p, 3); }}},
        {QStringLiteral("internaldrive"), {"drive-harddisk", drive}},
        {QStringLiteral("externaldrive.badge.exclamationmark"), {"disk-quota-critical", driveWarning}},
    };
    return symbols;
}

// Paints a stand-in at any size, in the palette's text colour of the moment.
class DrawnEngine final : public QIconEngine {
public:
    explicit DrawnEngine(Drawing draw) : draw_(std::move(draw)) {}

    // Only the mode is used; the state argument is ignored, so on and off look alike.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        // Disabled icons take the disabled group's text colour. A selected icon switches to the
        // highlighted-text colour, so it stays readable on the selection.
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Selected)
            ink = palette.color(QPalette::HighlightedText);
        QPainterPath path;
        draw_(path);
        // The 16 x 16 box is scaled into the largest centred square. For example, a 32 x 24 rect
        // gives side 24, an x offset of 4 and a scale of 1.5. The 1.6 pen is scaled with it and
        // becomes 2.4 px wide.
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

    // The base class leaves the pixmap's background undefined.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Paints into the whole pixmap through paint(), so both paths share one look.
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // A clone keeps the same drawing function.
    QIconEngine* clone() const override { return new DrawnEngine(draw_); }

private:
    Drawing draw_;
};

bool isDark(const QPalette& palette)
{
    // A window colour below half lightness counts as a dark palette.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

}

namespace Symbols {

void setUpTheme()
{
    // call_once makes each later call from icon() cost only a flag check. The palette seen on the
    // first call decides between the light and dark name.
    static std::once_flag once;
    std::call_once(once, [] {
        // Keeps Qt's existing search paths. It appends each data folder's icons folder that exists
        // and is not listed yet, in the order of standardLocations and then the two fixed folders.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataFolders << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        for (const QString& folder : dataFolders) {
            const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
            if (!paths.contains(icons) && QDir(icons).exists())
                paths << icons;
        }
        // ~/.icons is put first, so it ranks above every other path.
        const QString legacy = QDir::home().filePath(QStringLiteral(".icons"));
        if (!paths.contains(legacy) && QDir(legacy).exists())
            paths.prepend(legacy);
        QIcon::setThemeSearchPaths(paths);

        const QString breeze = isDark(QGuiApplication::palette()) ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
        const QString named = QIcon::themeName();
        // An unset or hicolor theme is replaced outright. Otherwise the desktop's theme stays, and
        // the Breeze name fills only an unset or hicolor fallback.
        if (named.isEmpty() || named == QLatin1String("hicolor"))
            QIcon::setThemeName(breeze);
        else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(breeze);
    });
}

QString themeName(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    // The table holds plain C strings, converted here as Latin-1.
    return found == table().constEnd() ? QString() : QString::fromLatin1(found->theme);
}

QIcon drawnIcon(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    // QIcon takes ownership of the engine. Unknown names get the circle from unknown().
    return QIcon(new DrawnEngine(found == table().constEnd() ? Drawing(unknown) : found->draw));
}

QIcon icon(const QString& symbol)
{
    setUpTheme();
    // Entries are never removed, so a name keeps its first icon for the life of the process.
    static QHash<QString, QIcon> made; // GUI thread only
    const auto known = made.constFind(symbol);
    if (known != made.constEnd())
        return *known;
    const QString name = themeName(symbol);
    // hasThemeIcon is checked first, so a name the theme lacks gets the drawing rather than an
    // empty theme icon.
    const QIcon icon = !name.isEmpty() && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : drawnIcon(symbol);
    made.insert(symbol, icon);
    return icon;
}

}
