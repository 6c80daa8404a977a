// The arrow keys' way through the treemap: which tile each arrow leads to on
// a known layout, and that every tile of a large layout can be reached.
#include "diskmap/Squarify.h"
#include "diskmap/TileNavigation.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Seven tiles in 600 x 400, as the layout gives them (see the layout's own test):
//   0 (0,0 300x200)      2 (300,0 171x233)   3 (471,0 129x233)
//   1 (0,200 300x200)    4 (300,233 120x167) 5 (420,233 120x167) 6 (540,233 60x167)
TEST(TileNavigation, EachArrowLeadsToTheTileAcrossFromTheMiddleOfTheSharedEdge)
{
    const QList<QRectF> rects = squarify({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 600, 400));
    using D = TileDirection;
    const struct {
        qsizetype from;
        TileDirection direction;
        std::optional<qsizetype> to;
    } cases[] = {
        {0, D::right, 2},  // 4 touches 0 only at a corner
        {0, D::down, 1},   {0, D::up, std::nullopt}, {0, D::left, std::nullopt},
        {1, D::right, 4},  // 2 shares part of the edge too, but not its middle
        {1, D::up, 0},     {2, D::left, 0}, {2, D::right, 3}, {2, D::down, 4},
        {3, D::down, 5},   // 5 and 6 share the edge; 5 lies across its middle
        {3, D::right, std::nullopt}, {4, D::left, 1}, {4, D::up, 2}, {5, D::up, 3},
        {5, D::right, 6},  {6, D::up, 3}, {6, D::left, 5}, {6, D::right, std::nullopt},
        {6, D::down, std::nullopt},
        {7, D::left, std::nullopt}, {-1, D::right, std::nullopt}, // no such tile
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestTile(rects, c.from, c.direction), c.to)
            << "from " << c.from << " direction " << int(c.direction);
    }
}

// A tile without area (an empty entry) is drawn as nothing: no arrow stops there.
TEST(TileNavigation, TilesWithoutAreaAreSkipped)
{
    const QList<QRectF> rects{QRectF(0, 0, 100, 100), QRectF(100, 0, 0, 100), QRectF(100, 0, 50, 100)};
    EXPECT_EQ(nearestTile(rects, 0, TileDirection::right), 2);
    EXPECT_EQ(nearestTile(rects, 2, TileDirection::left), 0);
}

// Layouts as a folder of many entries gives them: from the first tile, the
// arrows reach every tile, and an arrow never leads backwards or sideways.
TEST(TileNavigation, EveryTileOfALargeLayoutCanBeReached)
{
    QRandomGenerator random(20240611);
    for (int round = 0; round < 40; ++round) {
        QList<double> values;
        const int count = 2 + int(random.bounded(120));
        for (int i = 0; i < count; ++i)
            values.append(1 + random.bounded(1000.0) * random.bounded(1000.0));
        std::sort(values.begin(), values.end(), std::greater<>());
        const QRectF map(0, 0, 400 + random.bounded(1200), 300 + random.bounded(800));
        const QList<QRectF> rects = squarify(values, map);

        QSet<qsizetype> reached{0};
        QList<qsizetype> queue{0};
        while (!queue.isEmpty()) {
            const qsizetype at = queue.takeFirst();
            for (TileDirection d : {TileDirection::left, TileDirection::right, TileDirection::up, TileDirection::down}) {
                const std::optional<qsizetype> next = nearestTile(rects, at, d);
                if (!next)
                    continue;
                const QRectF& a = rects[at];
                const QRectF& b = rects[*next];
                switch (d) {
                case TileDirection::left: EXPECT_LE(b.right(), a.left()); break;
                case TileDirection::right: EXPECT_GE(b.left(), a.right()); break;
                case TileDirection::up: EXPECT_LE(b.bottom(), a.top()); break;
                case TileDirection::down: EXPECT_GE(b.top(), a.bottom()); break;
                }
                if (!reached.contains(*next)) {
                    reached.insert(*next);
                    queue.append(*next);
                }
            }
        }
        EXPECT_EQ(reached.size(), rects.size()) << "round " << round << ", " << count << " tiles";
    }
}

}
