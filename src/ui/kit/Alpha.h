#pragma once

#include <QColor>

// The opacities of the interface's faint parts: shades of the text colour, of
// the tint colour or of a colour that carries a meaning. One table, so that
// like parts stay alike and each is changed in one place.
namespace Alpha {

// Text in the secondary tone (captions, paths, counts) and the tertiary one.
inline constexpr float secondaryText = 0.62f;
inline constexpr float tertiaryText = 0.38f;

// Lines: the divider between the window's parts, the frame and separators of
// grouped settings rows, the outline of a drawn control.
inline constexpr float divider = 0.16f;
inline constexpr float groupFrame = 0.12f;
inline constexpr float controlFrame = 0.28f;

// Areas: the disk bar's empty track, the footer's shade, the update banner's
// wash of the tint colour, a safety badge's wash of its own colour.
inline constexpr float track = 0.14f;
inline constexpr float barShade = 0.04f;
inline constexpr float bannerWash = 0.08f;
inline constexpr float badgeWash = 0.15f;

// A result row under the pointer, and the wash of a row's small button.
inline constexpr float rowHover = 0.06f;
inline constexpr float rowButtonWash = 0.10f;

// A checked segment while its control is disabled: the fill and the text.
inline constexpr float disabledCheckedFill = 0.45f;
inline constexpr float disabledCheckedText = 0.75f;

// The spinner's faintest spoke, the one furthest behind the bright one.
inline constexpr float spinnerTail = 0.25f;

// Disk-map tiles: a tile at rest (the hovered one is opaque), the white line
// inside its outline at rest and hovered, and its size under the name.
inline constexpr float restingTile = 0.85f;
inline constexpr float tileOutline = 0.25f;
inline constexpr float hoveredTileOutline = 0.9f;
inline constexpr float tileSizeText = 0.85f;

// The colour at the opacity given.
inline QColor faded(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

}
