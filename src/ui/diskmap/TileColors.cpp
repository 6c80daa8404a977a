/*
 * Builds a tile's colour from a named system colour or from its hue, saturation and brightness,
 * then applies the tile's opacity.
 */
#include "TileColors.h"

#include "ui/kit/SystemColors.h"

namespace TileColors {

QColor color(const TileColor& tile)
{
    QColor resolved = tile.named ? SystemColors::color(*tile.named)
                                 : QColor::fromHsvF(float(tile.hue), float(tile.saturation), float(tile.brightness));
    resolved.setAlphaF(float(tile.opacity));
    return resolved;
}

}
