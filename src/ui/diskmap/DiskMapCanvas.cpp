#include "DiskMapCanvas.h"

#include "TileColors.h"
#include "diskmap/KindColor.h"
#include "diskmap/Squarify.h"
#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr double cornerRadius = 4;
constexpr double labelPadding = 5;
// A label needs an inner tile wider than this and higher than that.
constexpr double labelMinWidth = 70;
constexpr double labelMinHeight = 34;

// A brush of one colour over the rectangle. Qt's raster engine draws
// antialiased shapes with a gradient brush many times faster than with a plain
// colour brush (which takes a slower, thread-synchronised span path), and a
// gradient whose stops are equal paints the same pixels.
QBrush flatBrush(const QColor& color, const QRectF& over)
{
    QLinearGradient gradient(over.topLeft(), over.bottomLeft());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color);
    return QBrush(gradient);
}

QString othersLabel(qsizetype count)
{
    const QString number = QString::number(count);
    return L10n::text(QStringLiteral("Altri ") + number, number + QStringLiteral(" others"));
}

}

DiskMapCanvas::DiskMapCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(L10n::text(QStringLiteral("Mappa del disco"), QStringLiteral("Disk map")));
}

QSize DiskMapCanvas::sizeHint() const
{
    return QSize(600, 400);
}

QSize DiskMapCanvas::minimumSizeHint() const
{
    return QSize(80, 60);
}

void DiskMapCanvas::setNodes(const QList<DiskMapModel::Node>& nodes, const DiskMapModel::Others& others)
{
    nodes_ = nodes;
    others_ = others;
    pressed_.reset();
    relayout();
    update();
}

void DiskMapCanvas::clearHovered()
{
    setHovered(std::nullopt);
}

void DiskMapCanvas::relayout()
{
    const qsizetype shown = std::min(nodes_.size(), maxTiles);
    const qsizetype othersCount = others_.count + nodes_.size() - shown;
    qint64 othersSize = others_.size;
    for (qsizetype i = shown; i < nodes_.size(); ++i)
        othersSize = ByteSum::add(othersSize, nodes_[i].size);

    QList<double> values;
    values.reserve(shown + 1);
    for (qsizetype i = 0; i < shown; ++i)
        values.append(double(nodes_[i].size));
    if (othersSize >= 1)
        values.append(double(othersSize));
    rects_ = squarify(values, QRectF(0, 0, width(), height()));

    nameFont_ = TextStyles::semibold(TextStyles::caption(font()));
    sizeFont_ = TextStyles::caption2(font());
    const QFontMetricsF nameMetrics(nameFont_);
    const QFontMetricsF sizeMetrics(sizeFont_);
    sizeTop_ = nameMetrics.height() + 1;
    labelHeight_ = nameMetrics.height() + 1 + sizeMetrics.height();
    tiles_.clear();
    tiles_.reserve(rects_.size());
    for (qsizetype i = 0; i < rects_.size(); ++i) {
        Tile tile;
        tile.rect = rects_[i];
        const QRectF inner = tile.rect.adjusted(1, 1, -1, -1);
        tile.inner = inner.width() > 0 && inner.height() > 0 ? inner : QRectF(inner.center(), QSizeF(0, 0));
        const bool others = i >= shown;
        tile.node = others ? -1 : i;
        tile.color = others ? SystemColors::color(SystemColor::gray) : TileColors::color(kindColor(nodes_[i], i));
        tile.labelled = tile.inner.width() > labelMinWidth && tile.inner.height() > labelMinHeight;
        if (tile.labelled) {
            const QString name = others ? othersLabel(othersCount) : nodes_[i].name();
            tile.name = nameMetrics.elidedText(name, Qt::ElideMiddle, tile.inner.width() - 2 * labelPadding);
            tile.sizeText = formatBytes(others ? othersSize : nodes_[i].size);
            tile.nameText = QStaticText(tile.name);
            tile.nameText.setTextFormat(Qt::PlainText);
            tile.nameText.prepare(QTransform(), nameFont_);
            tile.sizeStaticText = QStaticText(tile.sizeText);
            tile.sizeStaticText.setTextFormat(Qt::PlainText);
            tile.sizeStaticText.prepare(QTransform(), sizeFont_);
        }
        tiles_.append(tile);
    }
}

std::optional<qsizetype> DiskMapCanvas::tileAt(const QPointF& point) const
{
    return tileIndex(rects_, point);
}

const DiskMapModel::Node* DiskMapCanvas::entryAt(const QPointF& point) const
{
    const std::optional<qsizetype> index = tileAt(point);
    if (!index || *index >= std::min(nodes_.size(), maxTiles))
        return nullptr;
    return &nodes_[*index];
}

void DiskMapCanvas::setHovered(const std::optional<QString>& path)
{
    if (hovered_ == path)
        return;
    // Only the tiles that change their look are repainted.
    for (const Tile& tile : std::as_const(tiles_)) {
        if (tile.node >= 0 && (nodes_[tile.node].url == hovered_ || nodes_[tile.node].url == path))
            update(tile.rect.toAlignedRect());
    }
    hovered_ = path;
    emit hoveredChanged();
}

void DiskMapCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = event->rect();
    for (const Tile& tile : std::as_const(tiles_)) {
        if (!tile.rect.intersects(dirty))
            continue;
        paintTile(painter, tile, tile.node >= 0 && hovered_ == nodes_[tile.node].url);
    }
}

void DiskMapCanvas::paintTile(QPainter& painter, const Tile& tile, bool hot) const
{
    const QRectF& inner = tile.inner;
    if (inner.isEmpty())
        return;
    QColor top = tile.color.lighter(118);
    QColor bottom = tile.color;
    const float opacity = hot ? 1.0f : Alpha::restingTile;
    top.setAlphaF(opacity);
    bottom.setAlphaF(opacity);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);

    // The border is stroked inside the tile's outline.
    const double line = hot ? 2 : 1;
    const QColor white = Alpha::faded(Qt::white, hot ? Alpha::hoveredTileOutline : Alpha::tileOutline);
    painter.setPen(QPen(flatBrush(white, inner), line));
    painter.setBrush(Qt::NoBrush);
    const double inset = line / 2;
    painter.drawRoundedRect(inner.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);

    if (!tile.labelled)
        return;
    const bool fits = labelPadding + labelHeight_ <= inner.height();
    if (!fits) {
        painter.save();
        painter.setClipRect(inner);
    }
    const double left = inner.x() + labelPadding;
    const double nameTop = inner.y() + labelPadding;
    painter.setPen(QPen(flatBrush(Qt::white, inner), 1));
    painter.setFont(nameFont_);
    painter.drawStaticText(QPointF(left, nameTop), tile.nameText);
    painter.setPen(QPen(flatBrush(Alpha::faded(Qt::white, Alpha::tileSizeText), inner), 1));
    painter.setFont(sizeFont_);
    painter.drawStaticText(QPointF(left, nameTop + sizeTop_), tile.sizeStaticText);
    if (!fits)
        painter.restore();
}

void DiskMapCanvas::resizeEvent(QResizeEvent* event)
{
    relayout();
    QWidget::resizeEvent(event);
}

void DiskMapCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        relayout();
        update();
    }
    QWidget::changeEvent(event);
}

void DiskMapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const DiskMapModel::Node* node = entryAt(event->position());
    setHovered(node ? std::optional<QString>(node->url) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void DiskMapCanvas::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void DiskMapCanvas::mousePressEvent(QMouseEvent* event)
{
    pressed_.reset();
    if (event->button() == Qt::LeftButton)
        pressed_ = tileAt(event->position());
    QWidget::mousePressEvent(event);
}

void DiskMapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<qsizetype> pressed = std::exchange(pressed_, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || tileAt(event->position()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (const DiskMapModel::Node* node = entryAt(event->position())) {
        // Copied: the request may replace the nodes.
        const QString path = node->url;
        if (node->isDir)
            emit openFolderRequested(path);
        else
            emit previewRequested(path);
    }
}

QMenu* DiskMapCanvas::menuFor(qsizetype tile)
{
    if (tile < 0 || tile >= std::min(nodes_.size(), maxTiles))
        return nullptr;
    const DiskMapModel::Node node = nodes_[tile];
    auto* menu = new QMenu(this);
    if (node.isDir) {
        menu->addAction(L10n::text(QStringLiteral("Apri nella mappa"), QStringLiteral("Open in map")), this,
                        [this, path = node.url] { emit openFolderRequested(path); });
    }
    menu->addAction(L10n::text(QStringLiteral("Mostra nel Finder"), QStringLiteral("Show in Finder")), this,
                    [this, path = node.url] { emit revealRequested(path); });
    menu->addAction(L10n::text(QStringLiteral("Anteprima rapida"), QStringLiteral("Quick Look")), this,
                    [this, path = node.url] { emit previewRequested(path); });
    menu->addAction(L10n::text(QStringLiteral("Copia percorso"), QStringLiteral("Copy path")), this,
                    [this, path = node.url] { emit copyPathRequested(path); });
    return menu;
}

void DiskMapCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<qsizetype> index = tileAt(event->pos());
    QMenu* menu = index ? menuFor(*index) : nullptr;
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool DiskMapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<qsizetype> index = tileAt(help->pos());
        if (const DiskMapModel::Node* node = entryAt(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               PlainText::toolTip(FS::displayPath(node->url) + '\n' + formatBytes(node->size)), this,
                               rects_[*index].toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
