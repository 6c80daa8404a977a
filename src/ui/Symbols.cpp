#include "Symbols.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>

#include <functional>
#include <mutex>

namespace {

using Drawing = std::function<void(QPainterPath&)>; // in a 16 x 16 box

struct Symbol {
    const char* theme; // freedesktop icon name
    Drawing draw;      // the stand-in, stroked with the text colour
};

// A chevron whose point is at x = tip.
void chevron(QPainterPath& p, double tip, double back)
{
    p.moveTo(back, 3);
    p.lineTo(tip, 8);
    p.lineTo(back, 13);
}

void arrowClockwise(QPainterPath& p)
{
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
    p.addEllipse(QPointF(8, 8), 5.5, 5.5);
}

const QHash<QString, Symbol>& table()
{
    static const QHash<QString, Symbol> symbols = {
        {QStringLiteral("chevron.left"), {"go-previous", [](QPainterPath& p) { chevron(p, 5, 10); }}},
        {QStringLiteral("chevron.right"), {"go-next", [](QPainterPath& p) { chevron(p, 11, 6); }}},
        {QStringLiteral("arrow.clockwise"), {"view-refresh", arrowClockwise}},
        {QStringLiteral("folder"), {"folder", folder}},
    };
    return symbols;
}

// Paints a stand-in at any size, in the palette's text colour of the moment.
class DrawnEngine final : public QIconEngine {
public:
    explicit DrawnEngine(Drawing draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Selected)
            ink = palette.color(QPalette::HighlightedText);
        QPainterPath path;
        draw_(path);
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

    QIconEngine* clone() const override { return new DrawnEngine(draw_); }

private:
    Drawing draw_;
};

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

}

namespace Symbols {

void setUpTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataFolders << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        for (const QString& folder : dataFolders) {
            const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
            if (!paths.contains(icons) && QDir(icons).exists())
                paths << icons;
        }
        const QString legacy = QDir::home().filePath(QStringLiteral(".icons"));
        if (!paths.contains(legacy) && QDir(legacy).exists())
            paths.prepend(legacy);
        QIcon::setThemeSearchPaths(paths);

        const QString breeze = isDark(QGuiApplication::palette()) ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
        const QString named = QIcon::themeName();
        if (named.isEmpty() || named == QLatin1String("hicolor"))
            QIcon::setThemeName(breeze);
        else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(breeze);
    });
}

QString themeName(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    return found == table().constEnd() ? QString() : QString::fromLatin1(found->theme);
}

QIcon drawnIcon(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    return QIcon(new DrawnEngine(found == table().constEnd() ? Drawing(unknown) : found->draw));
}

QIcon icon(const QString& symbol)
{
    setUpTheme();
    static QHash<QString, QIcon> made; // GUI thread only
    const auto known = made.constFind(symbol);
    if (known != made.constEnd())
        return *known;
    const QString name = themeName(symbol);
    const QIcon icon = !name.isEmpty() && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : drawnIcon(symbol);
    made.insert(symbol, icon);
    return icon;
}

}
