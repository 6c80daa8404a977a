#pragma once

#include "diskmap/TileColor.h"

#include <QColor>

// The colours the disk map paints its tiles and legend swatches in.
namespace TileColors {
// Its named colour, or its hue, saturation and brightness.
QColor color(const TileColor& tile);
}
