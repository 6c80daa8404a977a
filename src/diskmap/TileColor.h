#pragma once

#include "model/SystemColor.h"

#include <optional>

// The colour of one disk-map tile or legend swatch: either a named system
// colour, or an exact hue, saturation and brightness (all in 0...1).
struct TileColor {
    std::optional<SystemColor> named;
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    double opacity = 1;

    static TileColor system(SystemColor color) { return TileColor{color}; }
    static TileColor hsb(double hue, double saturation, double brightness, double opacity = 1)
    {
        return TileColor{std::nullopt, hue, saturation, brightness, opacity};
    }

    bool operator==(const TileColor&) const = default;
};
