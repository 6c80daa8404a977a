// The treemap layout and its hit test: exact results for known inputs (the
// same bits on every machine), the guards, and the edge rules of the hit test.
#include "diskmap/Squarify.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

struct Expected {
    double x, y, width, height;
};

// Compares with EXPECT_EQ, so the doubles must match bit for bit; any change in the order of the
// layout's arithmetic fails here even when the result is within an ulp of the exact value.
void expectBits(const QList<QRectF>& rects, const std::vector<Expected>& expected)
{
    // ASSERT rather than EXPECT, so a list of the wrong length ends the check before the loop
    // indexes past either end.
    ASSERT_EQ(rects.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QRectF& r = rects[qsizetype(i)];
        EXPECT_EQ(r.x(), expected[i].x) << "rectangle " << i;
        EXPECT_EQ(r.y(), expected[i].y) << "rectangle " << i;
        EXPECT_EQ(r.width(), expected[i].width) << "rectangle " << i;
        EXPECT_EQ(r.height(), expected[i].height) << "rectangle " << i;
    }
}

// Holds the same rectangles against the exact fractions, so that the bit patterns above are shown
// to be roundings of the right values and not just whatever the code produced once.
void expectNear(const QList<QRectF>& rects, const std::vector<Expected>& exact)
{
    ASSERT_EQ(rects.size(), qsizetype(exact.size()));
    for (size_t i = 0; i < exact.size(); ++i) {
        const QRectF& r = rects[qsizetype(i)];
        const double got[] = {r.x(), r.y(), r.width(), r.height()};
        const double want[] = {exact[i].x, exact[i].y, exact[i].width, exact[i].height};
        // The tolerance is relative above 1 and absolute below it; for 300 it is 1e-12 × 300 =
        // 3e-10, and for a coordinate of 0 it is 1e-12.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-12 * std::max(1.0, std::abs(want[k]))) << "rectangle " << i;
    }
}

// The layout rounds in a fixed order, so a few coordinates sit an ulp away
// from the exact fractions: the bits below are what that order gives, and the
// exact fractions bound them.
TEST(Squarify, SevenValuesGiveTheKnownRowsToTheLastBit)
{
    // The values sum to 24 and the rectangle has an area of 240000, so each unit is worth 10000:
    // the first 6 gets 60000, which is 300 × 200, and the last 1 gets 10000, which is 60 × 500/3.
    const QList<QRectF> rects = squarify({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 600, 400));
    expectBits(rects, {
                          {0x0.0p+0, 0x0.0p+0, 0x1.2c00000000000p+8, 0x1.9000000000000p+7},
                          {0x0.0p+0, 0x1.9000000000000p+7, 0x1.2c00000000000p+8, 0x1.9000000000000p+7},
                          {0x1.2c00000000000p+8, 0x0.0p+0, 0x1.56db6db6db6dbp+7, 0x1.d2aaaaaaaaaabp+7},
                          {0x1.d76db6db6db6ep+8, 0x0.0p+0, 0x1.0124924924924p+7, 0x1.d2aaaaaaaaaabp+7},
                          {0x1.2c00000000000p+8, 0x1.d2aaaaaaaaaabp+7, 0x1.e000000000000p+6, 0x1.4d55555555555p+7},
                          {0x1.a400000000000p+8, 0x1.d2aaaaaaaaaabp+7, 0x1.e000000000000p+6, 0x1.4d55555555555p+7},
                          {0x1.0e00000000000p+9, 0x1.d2aaaaaaaaaabp+7, 0x1.e000000000000p+5, 0x1.4d55555555555p+7},
                      });
    expectNear(rects, {
                          {0, 0, 300, 200},
                          {0, 200, 300, 200},
                          {300, 0, 1200.0 / 7, 700.0 / 3},
                          {300 + 1200.0 / 7, 0, 900.0 / 7, 700.0 / 3},
                          {300, 700.0 / 3, 120, 500.0 / 3},
                          {420, 700.0 / 3, 120, 500.0 / 3},
                          {540, 700.0 / 3, 60, 500.0 / 3},
                      });
}

// The total is 175 in an area of 60000, so the 100 gets 60000 × 100 / 175 = 240000/7, which is
// 1200/7 × 200. The expected bits show that widths which are equal in exact terms can differ by an
// ulp between the second and third rectangles.
TEST(Squarify, ThreeValuesGiveTheKnownRowsToTheLastBit)
{
    const QList<QRectF> rects = squarify({100, 50, 25}, QRectF(0, 0, 300, 200));
    expectBits(rects, {
                          {0x0.0p+0, 0x0.0p+0, 0x1.56db6db6db6dbp+7, 0x1.9000000000000p+7},
                          {0x1.56db6db6db6dbp+7, 0x0.0p+0, 0x1.0124924924925p+7, 0x1.0aaaaaaaaaaaap+7},
                          {0x1.56db6db6db6dbp+7, 0x1.0aaaaaaaaaaaap+7, 0x1.0124924924923p+7, 0x1.0aaaaaaaaaaacp+6},
                      });
    expectNear(rects, {
                          {0, 0, 1200.0 / 7, 200},
                          {1200.0 / 7, 0, 900.0 / 7, 400.0 / 3},
                          {1200.0 / 7, 400.0 / 3, 900.0 / 7, 200.0 / 3},
                      });
}

// A single value takes the whole area whatever its size; only the placement rule differs with the
// rectangle's shape, and the result is the input rectangle unchanged in every case.
TEST(Squarify, OneValueFillsTheRectangleAlongItsLongerSide)
{
    // At least as wide as high: a column of the full height.
    expectBits(squarify({5}, QRectF(10, 20, 300, 300)), {{10, 20, 300, 300}});
    expectBits(squarify({5}, QRectF(10, 20, 300, 100)), {{10, 20, 300, 100}});
    // Higher than wide: a row of the full width.
    expectBits(squarify({5}, QRectF(10, 20, 100, 300)), {{10, 20, 100, 300}});
}

// Each case is one that can't be laid out: no area, a total that is not positive, or a NaN
// anywhere.
TEST(Squarify, GuardsGiveEmptyRectangles)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        QList<double> values;
        QRectF rect;
    } cases[] = {
        {"zero width", {1, 2}, QRectF(0, 0, 0, 100)},
        {"zero height", {1, 2}, QRectF(0, 0, 100, 0)},
        {"negative width", {1, 2}, QRectF(0, 0, -5, 100)},
        {"values summing to 0", {0, 0, 0}, QRectF(0, 0, 100, 100)},
        {"a negative total", {1, -3}, QRectF(0, 0, 100, 100)},
        {"a value that is not a number", {1, nan, 2}, QRectF(0, 0, 100, 100)},
        {"a width that is not a number", {1, 2}, QRectF(0, 0, nan, 100)},
    };
    for (const auto& c : cases) {
        const QList<QRectF> rects = squarify(c.values, c.rect);
        // The result still holds one rectangle per value, so a caller can index it with a value's
        // position without first checking for failure.
        ASSERT_EQ(rects.size(), c.values.size()) << c.what;
        for (const QRectF& r : rects) {
            EXPECT_EQ(r.x(), 0) << c.what;
            EXPECT_EQ(r.y(), 0) << c.what;
            EXPECT_EQ(r.width(), 0) << c.what;
            EXPECT_EQ(r.height(), 0) << c.what;
        }
    }
    // With no values there is nothing to index, so the result is empty rather than a single empty
    // rectangle.
    EXPECT_TRUE(squarify({}, QRectF(0, 0, 100, 100)).isEmpty());
}

// Each rectangle is half-open, holding its left and top edges but not its right and bottom ones,
// so a point on a shared edge belongs to exactly one tile.
TEST(TileIndex, LeftAndTopEdgesBelongToARectangle)
{
    const QList<QRectF> rects = squarify({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 600, 400));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QPointF point;
        std::optional<qsizetype> index;
    } cases[] = {
        {{0, 0}, 0},
        {{300, 0}, 2},      // the right edge of rectangle 0 is not in it
        {{299.999, 199.999}, 0},
        {{0, 200}, 1},      // the bottom edge of rectangle 0 is not in it
        {{599.999, 399.999}, 6},
        {{600, 10}, std::nullopt},
        {{10, 400}, std::nullopt},
        {{-0.001, 10}, std::nullopt},
        {{nan, 10}, std::nullopt},
        {{10, nan}, std::nullopt},
    };
    // A NaN coordinate fails every comparison, so it falls in no rectangle and gives nullopt
    // rather than a tile.
    for (const auto& c : cases)
        EXPECT_EQ(tileIndex(rects, c.point), c.index) << c.point.x() << "," << c.point.y();
    // An empty layout contains no point, and the result is nullopt even for the origin.
    EXPECT_EQ(tileIndex({}, QPointF(0, 0)), std::nullopt);
}

}
