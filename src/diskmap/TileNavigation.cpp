#include "TileNavigation.h"

#include <algorithm>
#include <tuple>

namespace {

// A rectangle seen along a direction: how far it reaches forward, and its
// span across.
struct AlongDirection {
    double back = 0;  // the edge facing away from the direction
    double front = 0; // the edge facing the direction
    double from = 0;  // across: the lower edge
    double to = 0;    // across: the upper edge
};

AlongDirection along(const QRectF& r, TileDirection direction)
{
    switch (direction) {
    case TileDirection::right: return {r.left(), r.right(), r.top(), r.bottom()};
    case TileDirection::left: return {-r.right(), -r.left(), r.top(), r.bottom()};
    case TileDirection::down: return {r.top(), r.bottom(), r.left(), r.right()};
    case TileDirection::up: return {-r.bottom(), -r.top(), r.left(), r.right()};
    }
    return {};
}

}

std::optional<qsizetype> nearestTile(const QList<QRectF>& rects, qsizetype from, TileDirection direction)
{
    if (from < 0 || from >= rects.size())
        return std::nullopt;
    const AlongDirection here = along(rects[from], direction);
    const double middle = (here.from + here.to) / 2;
    // Lower is nearer: not sharing the edge, the gap ahead, the gap across,
    // how far its span is from the middle of ours.
    using Rank = std::tuple<bool, double, double, double>;
    std::optional<Rank> best;
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        if (i == from || !(r.width() > 0) || !(r.height() > 0))
            continue;
        const AlongDirection there = along(r, direction);
        // The layout gives tiles that meet the very same coordinate for their edge.
        if (there.back < here.front)
            continue;
        const double ahead = std::max(0.0, there.back - here.front);
        const double overlap = std::min(here.to, there.to) - std::max(here.from, there.from);
        const double across = std::max(0.0, -overlap);
        const double offMiddle = middle < there.from ? there.from - middle : middle > there.to ? middle - there.to : 0.0;
        const Rank rank{!(overlap > 0), ahead, across, offMiddle};
        if (!best || rank < *best) {
            best = rank;
            found = i;
        }
    }
    return found;
}
