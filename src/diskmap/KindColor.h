#pragma once

#include "DiskMapModel.h"
#include "TileColor.h"

#include <QList>
#include <QString>

// The colour of a disk-map tile by the kind of its entry: plain folders in four
// alternating shades of blue by their position among the tiles (index 0 is the
// largest entry), files and bundles by their extension, anything else grey.
TileColor kindColor(const DiskMapModel::Node& node, qsizetype index);

// One swatch of the legend under the map.
struct LegendEntry {
    QString label; // in the language of the run
    TileColor color;
};

// The eight swatches, in the order the legend shows them.
QList<LegendEntry> legendEntries();
