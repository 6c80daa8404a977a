/*
 * Draws a folder's entries as a squarified treemap and turns pointer and keyboard input on its
 * tiles into requests for the owner. setNodes stores the entries and the summed rest, relayout
 * turns their sizes into rectangles and caches one Tile per rectangle (colour, label text laid out
 * once), and paintEvent paints only the tiles in the dirty area, then the focus ring. The hovered
 * tile is kept by path and the current tile by index, so setNodes picks the current tile again
 * after each layout. keysLead_ records whether the keyboard or the pointer moved last, which
 * decides what keyboardTile reports to the legend.
 */
#include "DiskMapCanvas.h"

#include "TileColors.h"
#include "diskmap/KindColor.h"
#include "diskmap/Squarify.h"
#include "diskmap/TileNavigation.h"
#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolTip>

namespace {

// Used for the fill; the border's radius is reduced by half its line width so both curves stay
// concentric.
constexpr double cornerRadius = 4;
constexpr double labelPadding = 5;
// A label needs an inner tile wider than this and higher than that.
constexpr double labelMinWidth = 70;
constexpr double labelMinHeight = 34;
// The keyboard's ring lies inside a tile at least this wide and high, as on
// a filled button; around a smaller one it lies outside, over its neighbours.
constexpr double ringInsideMin = 16;
// Pixels the ring sits inside a large tile's inner rectangle, or outside a small tile's rectangle.
constexpr int ringInset = 2;
constexpr int ringOutset = 3;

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

// The count covers both the entries never given and those past maxTiles.
QString othersLabel(qsizetype count)
{
    const QString number = QString::number(count);
    return L10n::text(QStringLiteral("Altri ") + number, number + QStringLiteral(" others"));
}

}

// Mouse tracking lets mouseMoveEvent see a pointer with no button held, which hovering needs.
// Tiles leave their 1-point margins and rounded corners unpainted, so the background must be
// filled first.
DiskMapCanvas::DiskMapCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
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

// The old current entry is read before nodes_ and tiles_ are replaced, since entryOf reads both.
// The new current tile is, in order, the preferred path, the same path as before, the others tile
// if that was current, else the first tile.
void DiskMapCanvas::setNodes(const QList<DiskMapModel::Node>& nodes, const DiskMapModel::Others& others)
{
    const DiskMapModel::Node* was = current_ ? entryOf(*current_) : nullptr;
    const QString wasPath = was ? was->url : QString();
    const bool wasOthers = current_ && !was;
    nodes_ = nodes;
    others_ = others;
    pressed_.reset();
    relayout();

    // A linear search by path that skips the others tile; the first tile with a matching url wins.
    const auto tileOf = [this](const QString& path) -> std::optional<qsizetype> {
        for (qsizetype i = 0; i < tiles_.size(); ++i)
            if (tiles_[i].node >= 0 && nodes_[tiles_[i].node].url == path)
                return i;
        return std::nullopt;
    };
    std::optional<qsizetype> now = preferred_.isEmpty() ? std::nullopt : tileOf(preferred_);
    if (!now && !wasPath.isEmpty())
        now = tileOf(wasPath);
    // The others tile is taken only when the last tile really is the others tile.
    if (!now && wasOthers && !tiles_.isEmpty() && tiles_.last().node < 0)
        now = tiles_.size() - 1;
    if (!now && !tiles_.isEmpty())
        now = 0;
    // Kept through the empty map shown while the folder is measured.
    if (!tiles_.isEmpty())
        preferred_.clear();
    current_ = now;
    update();
    // ObjectReorder tells assistive tools that the item list changed as a whole.
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    emit currentChanged();
}

// Out-of-range indices and the tile already current are ignored. updateCurrent runs before and
// after the change, so the old ring area and the new one are both repainted.
void DiskMapCanvas::setCurrent(qsizetype tile)
{
    if (tile < 0 || tile >= tiles_.size() || current_ == tile)
        return;
    updateCurrent();
    current_ = tile;
    updateCurrent();
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        // The child index is the tile index, the same order the accessible list uses for its
        // items.
        focused.setChild(int(tile));
        QAccessible::updateAccessibility(&focused);
    }
    emit currentChanged();
}

const DiskMapModel::Node* DiskMapCanvas::entryOf(qsizetype tile) const
{
    if (tile < 0 || tile >= tiles_.size() || tiles_[tile].node < 0)
        return nullptr;
    return &nodes_[tiles_[tile].node];
}

bool DiskMapCanvas::showsFocusRing() const
{
    return current_ && hasFocus() && ring_.shown();
}

std::optional<qsizetype> DiskMapCanvas::keyboardTile() const
{
    // Without the lead the legend follows the pointer, so nothing is reported even though a tile
    // is current.
    return keysLead_ ? current_ : std::nullopt;
}

void DiskMapCanvas::setKeysLead(bool lead)
{
    if (keysLead_ == lead)
        return;
    keysLead_ = lead;
    emit currentChanged();
}

void DiskMapCanvas::updateCurrent()
{
    // The bound check covers a current_ left over from a longer tile list.
    if (current_ && *current_ < tiles_.size())
        update(ringArea(tiles_[*current_]));
}

void DiskMapCanvas::clearHovered()
{
    setHovered(std::nullopt);
}

// Entries past maxTiles are counted and summed into the others tile. Example: 130 nodes and
// others_.count 5 give shown 120 and othersCount 15, and othersSize grows by the sizes of nodes
// 120 to 129.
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
    // An others share of zero bytes gets no tile, even when its count is above zero.
    if (othersSize >= 1)
        values.append(double(othersSize));
    rects_ = squarify(values, QRectF(0, 0, width(), height()));

    nameFont_ = TextStyles::semibold(TextStyles::caption(font()));
    sizeFont_ = TextStyles::caption2(font());
    const QFontMetricsF nameMetrics(nameFont_);
    const QFontMetricsF sizeMetrics(sizeFont_);
    // The size line starts one point below the name line; labelHeight_ is both lines with that
    // gap.
    sizeTop_ = nameMetrics.height() + 1;
    labelHeight_ = nameMetrics.height() + 1 + sizeMetrics.height();
    tiles_.clear();
    tiles_.reserve(rects_.size());
    for (qsizetype i = 0; i < rects_.size(); ++i) {
        Tile tile;
        tile.rect = rects_[i];
        const QRectF inner = tile.rect.adjusted(1, 1, -1, -1);
        // A rectangle 2 points or less across shrinks to nothing, so it collapses to an empty
        // rectangle at its centre. paintTile then skips it, and ringArea draws the ring outside
        // it.
        tile.inner = inner.width() > 0 && inner.height() > 0 ? inner : QRectF(inner.center(), QSizeF(0, 0));
        const bool others = i >= shown;
        tile.node = others ? -1 : i;
        tile.color = others ? SystemColors::color(SystemColor::gray) : TileColors::color(kindColor(nodes_[i], i));
        tile.title = others ? othersLabel(othersCount) : nodes_[i].name();
        tile.size = others ? othersSize : nodes_[i].size;
        // Both bounds are strict: an inner tile 80 by 40 gets a label, one exactly 70 wide does
        // not.
        tile.labelled = tile.inner.width() > labelMinWidth && tile.inner.height() > labelMinHeight;
        if (tile.labelled) {
            // The name is shortened in the middle to the inner width less the padding on both
            // sides.
            tile.name = nameMetrics.elidedText(tile.title, Qt::ElideMiddle, tile.inner.width() - 2 * labelPadding);
            tile.sizeText = formatBytes(tile.size);
            tile.nameText = QStaticText(tile.name);
            tile.nameText.setTextFormat(Qt::PlainText);
            tile.nameText.prepare(QTransform(), nameFont_);
            tile.sizeStaticText = QStaticText(tile.sizeText);
            tile.sizeStaticText.setTextFormat(Qt::PlainText);
            tile.sizeStaticText.prepare(QTransform(), sizeFont_);
        }
        tiles_.append(tile);
    }
    // Lets setNodes choose again when the new layout has fewer tiles.
    if (current_ && *current_ >= tiles_.size())
        current_.reset();
}

std::optional<qsizetype> DiskMapCanvas::tileAt(const QPointF& point) const
{
    // The hit test uses the layout rectangles, margins included, so the 1-point gaps between drawn
    // tiles still hit a tile.
    return tileIndex(rects_, point);
}

const DiskMapModel::Node* DiskMapCanvas::entryAt(const QPointF& point) const
{
    const std::optional<qsizetype> index = tileAt(point);
    // Tile i holds node i only below maxTiles; indices from there on are the others tile, which
    // has no entry.
    if (!index || *index >= std::min(nodes_.size(), maxTiles))
        return nullptr;
    return &nodes_[*index];
}

void DiskMapCanvas::setHovered(const std::optional<QString>& path)
{
    // Setting the same path again repaints nothing and emits nothing.
    if (hovered_ == path)
        return;
    // Only the tiles that change their look are repainted.
    for (const Tile& tile : std::as_const(tiles_)) {
        // Both the old and the new hovered tile are repainted; matching by url also finds the tile
        // after a relayout.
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
    // Tiles outside the dirty rectangle are skipped.
    for (const Tile& tile : std::as_const(tiles_)) {
        if (!tile.rect.intersects(dirty))
            continue;
        paintTile(painter, tile, tile.node >= 0 && hovered_ == nodes_[tile.node].url);
    }
    // The ring is painted after every tile, so a ring drawn outside a small tile lies over its
    // neighbours. showsFocusRing already ensures current_ is set.
    if (showsFocusRing() && ringArea(tiles_[*current_]).intersects(event->rect()))
        paintFocusRing(painter, tiles_[*current_]);
}

QRect DiskMapCanvas::ringArea(const Tile& tile) const
{
    // Example: an inner tile 30 by 20 gets a ring 2 pixels inside it. An inner tile 10 by 40 gets
    // one 3 pixels outside its aligned rectangle. updateCurrent repaints the same area, so the
    // repaint always covers what is drawn.
    if (tile.inner.width() >= ringInsideMin && tile.inner.height() >= ringInsideMin)
        return tile.inner.toRect().adjusted(ringInset, ringInset, -ringInset, -ringInset);
    return tile.rect.toAlignedRect().adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
}

// Inside a tile the ring takes the colour of the tile's label, as on any
// filled control; outside a small one, the window's own.
void DiskMapCanvas::paintFocusRing(QPainter& painter, const Tile& tile) const
{
    QStyleOption option;
    option.initFrom(this);
    const QRect area = ringArea(tile);
    // The containment test tells a ring inside the tile from one outside it.
    if (tile.inner.toRect().contains(area))
        FocusRing::paint(painter, option, area, tile.color, Qt::white, this);
    else
        FocusRing::paint(painter, option, area, palette().color(QPalette::Window), QColor(), this);
}

void DiskMapCanvas::paintTile(QPainter& painter, const Tile& tile, bool hot) const
{
    const QRectF& inner = tile.inner;
    // Collapsed tiles draw nothing at all, label included.
    if (inner.isEmpty())
        return;
    QColor top = tile.color.lighter(118);
    QColor bottom = tile.color;
    // Only the hot (hovered) tile is fully opaque; the top of the gradient is the tile colour
    // lightened by 18%.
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
    // Inset by half the line so the whole stroke lies inside the fill. A 2-point line gets an
    // inset of 1 and a corner radius of 3.
    const double inset = line / 2;
    painter.drawRoundedRect(inner.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);

    if (!tile.labelled)
        return;
    // The clip is set only when both label lines would run past the inner tile's bottom, so labels
    // that fit skip the save and restore.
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
    // The new size needs new rectangles and new label elision.
    relayout();
    QWidget::resizeEvent(event);
}

void DiskMapCanvas::changeEvent(QEvent* event)
{
    // The label fonts and metrics come from the widget's font, so a font change needs a new
    // layout.
    if (event->type() == QEvent::FontChange) {
        relayout();
        update();
    }
    QWidget::changeEvent(event);
}

void DiskMapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Over the others tile or outside the map this gives no path, the same as after the pointer
    // leaves.
    const DiskMapModel::Node* node = entryAt(event->position());
    const std::optional<QString> path = node ? std::optional<QString>(node->url) : std::nullopt;
    // The legend follows the pointer again once it moves to another tile.
    if (path != hovered_)
        setKeysLead(false);
    setHovered(path);
    QWidget::mouseMoveEvent(event);
}

void DiskMapCanvas::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void DiskMapCanvas::mousePressEvent(QMouseEvent* event)
{
    // Any button makes the tile under it current; only the left button arms a click. A press
    // outside every tile leaves the current tile as it was.
    pressed_.reset();
    ring_.mousePressed();
    setKeysLead(false);
    const std::optional<qsizetype> at = tileAt(event->position());
    if (at)
        setCurrent(*at);
    updateCurrent();
    if (event->button() == Qt::LeftButton)
        pressed_ = at;
    QWidget::mousePressEvent(event);
}

void DiskMapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<qsizetype> pressed = std::exchange(pressed_, std::nullopt);
    // A click needs a left press and release on the same tile. Pressing tile 3 and releasing on
    // tile 4 activates nothing.
    if (event->button() != Qt::LeftButton || !pressed || tileAt(event->position()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    activate(*pressed);
}

void DiskMapCanvas::activate(qsizetype tile)
{
    // The others tile has no entry, so activating it does nothing.
    if (const DiskMapModel::Node* node = entryOf(tile)) {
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
    // Only entry tiles get a menu; indices at or past maxTiles are the others tile.
    if (tile < 0 || tile >= std::min(nodes_.size(), maxTiles))
        return nullptr;
    // The node is copied, and each action captures its own copy of the path, so the actions still
    // work after setNodes replaces the nodes.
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
    // The menu key's menu is the current tile's, at the tile (its visible middle).
    const bool byKey = event->reason() != QContextMenuEvent::Mouse;
    // A keyboard request uses the current tile; a mouse request uses the tile under the pointer.
    const std::optional<qsizetype> index = byKey ? current_ : tileAt(event->pos());
    QMenu* menu = index ? menuFor(*index) : nullptr;
    if (!menu) {
        // With no menu, the event is ignored and goes on to the parent.
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For the key, the menu opens at the centre of the tile's part that is inside the widget.
    menu->popup(byKey ? mapToGlobal(tiles_[*index].rect.toAlignedRect().intersected(rect()).center()) : event->globalPos());
}

void DiskMapCanvas::keyPressEvent(QKeyEvent* event)
{
    // With no tiles there is no current tile, and every key passes to QWidget.
    if (!current_) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The keypad flag is dropped so keypad arrows and Enter count as unmodified keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const qsizetype at = *current_;
    const auto move = [this, at](TileDirection direction) {
        // With no tile in that direction the current tile stays.
        if (const std::optional<qsizetype> next = nearestTile(rects_, at, direction))
            setCurrent(*next);
    };
    bool handled = true;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left: move(TileDirection::left); break;
        case Qt::Key_Right: move(TileDirection::right); break;
        case Qt::Key_Up: move(TileDirection::up); break;
        case Qt::Key_Down: move(TileDirection::down); break;
        case Qt::Key_Home: setCurrent(0); break;
        case Qt::Key_End: setCurrent(tiles_.size() - 1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: activate(at); break;
        case Qt::Key_Space:
            if (const DiskMapModel::Node* node = entryOf(at))
                emit previewRequested(QString(node->url));
            break;
        case Qt::Key_Backspace: emit parentRequested(); break;
        default: handled = false;
        }
    } else {
        // Only Alt alone with Up is handled; any other modified key goes on to QWidget.
        handled = modifiers == Qt::AltModifier && event->key() == Qt::Key_Up;
        if (handled)
            emit parentRequested();
    }
    if (!handled) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each handled key shows the ring, repaints it and gives the legend to the keyboard.
    ring_.keyPressed();
    updateCurrent();
    setKeysLead(true);
    event->accept();
}

void DiskMapCanvas::focusInEvent(QFocusEvent* event)
{
    // The ring is shown or hidden by the focus reason; the keyboard takes the lead only when the
    // ring shows.
    ring_.focusIn(event->reason());
    if (ring_.shown())
        setKeysLead(true);
    updateCurrent();
    QWidget::focusInEvent(event);
}

// A menu or the preview over the map keeps the legend on the current tile.
void DiskMapCanvas::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setKeysLead(false);
    updateCurrent();
    QWidget::focusOutEvent(event);
}

bool DiskMapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Over the others tile entryAt is null, so the tooltip is hidden and the event ignored.
        // Otherwise index is set, and the tooltip is bound to that tile's rectangle so it hides
        // once the pointer leaves the tile.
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
