/*
 * Lays values out as a squarified treemap and finds which resulting rectangle holds a point.
 * squarify scales each value into an area so that the areas sum to the rectangle's area. Starting
 * at i, it grows a row of consecutive areas while worst() says the row's worst aspect ratio does
 * not get worse. It places that row along the shorter side of the space left, then cuts the row's
 * thickness off that space. tileIndex scans the rectangles in order, so the earliest rectangle
 * holding the point wins.
 */
#include "Squarify.h"

#include <algorithm>
#include <limits>

namespace {

// The worse of the two aspect ratios of the row's extreme members, when the
// row is laid along a side whose square is s2. Infinite for a row that cannot
// be placed, so that such a row never looks better than the one before it.
double worst(const double* areas, qsizetype count, double side, double s2)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double sum = 0;
    for (qsizetype k = 0; k < count; ++k)
        sum = sum + areas[k];
    // Written as !(x > 0) so that NaN, which fails every comparison, is caught along with zero and
    // negatives.
    if (!(sum > 0) || !(side > 0))
        return infinity;
    double largest = areas[0];
    double smallest = areas[0];
    for (qsizetype k = 1; k < count; ++k) {
        if (areas[k] > largest)
            largest = areas[k];
        if (areas[k] < smallest)
            smallest = areas[k];
    }
    // A zero area would divide by zero in q below.
    if (!(smallest > 0))
        return infinity;
    // For side 2 (s2 4) and areas {2, 2}: sum 4, p = 2·4/16 = 0.5, q = 16/(2·4) = 2, so the worst
    // ratio is 2.
    const double p = (largest * s2) / (sum * sum);
    const double q = (sum * sum) / (smallest * s2);
    return p <= q ? q : p;
}

}

QList<QRectF> squarify(const QList<double>& values, const QRectF& rect, QList<qsizetype>* rowLengths)
{
    QList<QRectF> result;
    if (rowLengths)
        rowLengths->clear();
    if (values.isEmpty())
        return result;
    double total = 0;
    for (double value : values)
        total = total + value;
    // The same !(x > 0) form rejects a NaN total or size; the caller still gets one rectangle per
    // value, so indexes stay aligned with values.
    if (!(total > 0) || !(rect.width() > 0) || !(rect.height() > 0)) {
        result.fill(QRectF(0, 0, 0, 0), values.size());
        return result;
    }

    // Values {1, 3} in a 4×2 rectangle give scale 8/4 = 2 and areas {2, 6}.
    const double scale = (rect.height() * rect.width()) / total;
    QList<double> areas;
    areas.reserve(values.size());
    for (double value : values)
        areas.append(value * scale);

    result.reserve(values.size());
    double x = rect.x();
    double y = rect.y();
    double width = rect.width();
    double height = rect.height();
    const qsizetype count = areas.size();
    qsizetype i = 0;
    while (i < count) {
        // The row runs along the shorter remaining side, which keeps its members closest to
        // square.
        const double side = std::min(height, width);
        const double s2 = side * side;
        qsizetype j = i + 1;
        // Ties extend the row. Areas {2, 6} in 4×2 (side 2): {2} scores 2, {2, 6} scores 64/8 = 8,
        // so the row stops at one value; it becomes a column 1 wide and leaves 3×2 for {6}.
        while (j < count && worst(areas.constData() + i, j - i + 1, side, s2) <= worst(areas.constData() + i, j - i, side, s2))
            ++j;

        if (rowLengths)
            rowLengths->append(j - i);
        double rs = 0;
        for (qsizetype k = i; k < j; ++k)
            rs = rs + areas[k];

        // When the space is wider than tall, the side used above was the height, so the row stands
        // as a column of thickness rs / height.
        if (width >= height) {
            // A column along the left edge.
            const double cw = rs / height;
            double top = y;
            for (qsizetype k = i; k < j; ++k) {
                result.append(QRectF(x, top, cw, areas[k] / cw));
                top = top + areas[k] / cw;
            }
            const double rest = width - cw;
            x = x + cw;
            // Rounding can make cw exceed what is left by a hair; clamping keeps the remaining
            // width from going negative.
            width = rest <= 0 ? 0 : rest;
        } else {
            // A row along the top edge.
            const double rh = rs / width;
            double left = x;
            for (qsizetype k = i; k < j; ++k) {
                result.append(QRectF(left, y, areas[k] / rh, rh));
                left = left + areas[k] / rh;
            }
            const double rest = height - rh;
            y = y + rh;
            height = rest <= 0 ? 0 : rest;
        }
        i = j;
    }
    return result;
}

std::optional<qsizetype> tileIndex(const QList<QRectF>& rects, const QPointF& point)
{
    const double px = point.x();
    const double py = point.y();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        // Tiles from squarify share edges, and the half-open test gives a shared edge to the tile
        // right of it or below it, never to both.
        if (r.x() <= px && px < r.x() + r.width() && r.y() <= py && py < r.y() + r.height())
            return i;
    }
    return std::nullopt;
}
