#pragma once

#include "diskmap/DiskMapModel.h"
#include "ui/kit/FocusRingState.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QWidget>
#include <optional>

class QMenu;

// The treemap itself: one rounded tile per entry for the largest 120, one grey
// tile for all the others together, coloured by kind and labelled where there
// is room. It tracks the tile under the pointer and turns clicks and the
// context menu into requests; what those requests do is up to its owner.
//
// By keyboard it is one Tab stop with a current tile, ringed while the
// keyboard moves it: the arrows go to the nearest tile that way, Home and End
// to the first and the last (the others tile, when there is one); Return does
// what a click does, Space asks for Quick Look, the menu key (or Shift+F10)
// opens the tile's menu at the tile, Backspace and Alt+Up ask for the parent
// folder.
class DiskMapCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype maxTiles = DiskMapModel::maxTiles;

    // One drawn tile, as last laid out.
    struct Tile {
        QRectF rect;  // from the layout: the tile's share of the map, margins included
        QRectF inner; // the drawn tile: rect less 1 point on every side
        QColor color;
        qsizetype node = -1; // index in the nodes; -1 for the others tile
        bool labelled = false;
        QString name;     // label, first line (shortened to fit)
        QString sizeText; // label, second line
        QStaticText nameText; // both lines laid out once, for painting
        QStaticText sizeStaticText;
        QString title; // the entry's whole name, or how many the others are
        qint64 size = 0;
    };

    explicit DiskMapCanvas(QWidget* parent = nullptr);

    // The entries, largest first, and those not given, together; entries after
    // the first maxTiles join the others tile as well.
    void setNodes(const QList<DiskMapModel::Node>& nodes, const DiskMapModel::Others& others = {});
    const QList<DiskMapModel::Node>& nodes() const { return nodes_; }
    const DiskMapModel::Others& others() const { return others_; }

    // The path of the entry tile under the pointer; none over the others tile,
    // outside the map, or after the pointer left.
    const std::optional<QString>& hovered() const { return hovered_; }
    void clearHovered();

    const QList<Tile>& tiles() const { return tiles_; }
    // The layout's rectangles, in tile order; they decide what the pointer hits.
    const QList<QRectF>& rects() const { return rects_; }
    // The tile index at a point of the map, if any.
    std::optional<qsizetype> tileAt(const QPointF& point) const;

    // The tile the keyboard is on; none only while there are no tiles.
    const std::optional<qsizetype>& current() const { return current_; }
    void setCurrent(qsizetype tile);
    // The entry whose tile becomes current when the next entries come, if
    // they hold it (the folder the map leaves for its parent); otherwise the
    // current entry stays current where it is still shown, else the first.
    void preferCurrent(const QString& path) { preferred_ = path; }
    // Whether the keyboard's ring shows around the current tile now.
    bool showsFocusRing() const;
    // The tile the keyboard moved to last, while the legend should describe
    // it rather than the tile under the pointer; none otherwise.
    std::optional<qsizetype> keyboardTile() const;
    // The entry of a tile (none for the others tile).
    const DiskMapModel::Node* entryOf(qsizetype tile) const;
    // The context menu of an entry tile (none for the others tile); the caller owns it.
    QMenu* menuFor(qsizetype tile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoveredChanged();
    // The current tile, or whether the legend describes it, changed.
    void currentChanged();
    void parentRequested();
    void openFolderRequested(const QString& path);
    void previewRequested(const QString& path);
    void revealRequested(const QString& path);
    void copyPathRequested(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void setHovered(const std::optional<QString>& path);
    const DiskMapModel::Node* entryAt(const QPointF& point) const;
    void paintTile(QPainter& painter, const Tile& tile, bool hot) const;
    void paintFocusRing(QPainter& painter, const Tile& tile) const;
    // What the ring around the tile covers.
    QRect ringArea(const Tile& tile) const;
    // Repaints the current tile with or without its ring.
    void updateCurrent();
    // What a click on the tile does: a folder opens, a file asks for Quick Look.
    void activate(qsizetype tile);
    void setKeysLead(bool lead);

    QList<DiskMapModel::Node> nodes_;
    DiskMapModel::Others others_;
    QList<QRectF> rects_;
    QList<Tile> tiles_;
    std::optional<QString> hovered_;
    std::optional<qsizetype> pressed_;
    std::optional<qsizetype> current_;
    QString preferred_;
    FocusRingState ring_;
    bool keysLead_ = false; // the keyboard moved last, not the pointer
    // Label fonts and where their lines sit, taken from the widget's font.
    QFont nameFont_;
    QFont sizeFont_;
    double sizeTop_ = 0; // below the name's top
    double labelHeight_ = 0;
};
