#pragma once

// The named colours of the user interface. The layers below the widgets speak
// only of these names; the widget layer turns each into one fixed colour that
// reads well on light and on dark palettes.
enum class SystemColor {
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray,
};
