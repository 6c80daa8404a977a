#pragma once

#include "model/SystemColor.h"

#include <QColor>

// The one table of the named system colours. Each is a fixed mid-tone that
// carries white text (at least 3:1) and stands out from light and dark window
// backgrounds alike, so nothing has to change with the palette.
namespace SystemColors {
QColor color(SystemColor name);
}
