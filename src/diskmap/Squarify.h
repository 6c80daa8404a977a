#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

// The squarified treemap: one rectangle per value, in the order of the values,
// with areas proportional to the values, filled greedily row by row so that
// each row's worst aspect ratio is as close to 1 as adding one more value
// allows. The result is reproducible to the last bit: every sum is taken left
// to right and every product and quotient in a fixed order (the build forbids
// fused multiply-add).
//
// An empty list gives an empty list; a total that is not above 0 (or not a
// number), or a rectangle without area, gives one (0, 0, 0, 0) per value.
//
// rowLengths, when given, receives how many values each row (or column) took,
// in order: what comparisons with other layouts need, since one-value rows
// cannot be told from their geometry alone.
QList<QRectF> squarify(const QList<double>& values, const QRectF& rect, QList<qsizetype>* rowLengths = nullptr);

// The index of the first rectangle holding the point. Left and top edges
// belong to a rectangle, right and bottom edges do not; a coordinate that is
// not a number is in no rectangle.
std::optional<qsizetype> tileIndex(const QList<QRectF>& rects, const QPointF& point);
