#pragma once

#include <QList>
#include <QRectF>
#include <optional>

// The four ways the arrow keys move through the treemap's tiles.
enum class TileDirection { left, right, up, down };

// The tile an arrow key moves to from tile `from`: among the tiles wholly
// beyond its edge in that direction, the nearest, those that share part of
// that edge first, and among those the one across from its middle. Tiles
// without area are never moved to. None at the map's edge, or for a `from`
// that is no tile.
std::optional<qsizetype> nearestTile(const QList<QRectF>& rects, qsizetype from, TileDirection direction);
