/*
 * Returns a fixed RGB colour for each named system colour, the same whatever the palette or theme.
 */
#include "SystemColors.h"

namespace SystemColors {

QColor color(SystemColor name)
{
    switch (name) {
    case SystemColor::red: return QColor(0xD8, 0x3B, 0x3B);
    case SystemColor::orange: return QColor(0xD9, 0x73, 0x0D);
    case SystemColor::yellow: return QColor(0xB5, 0x89, 0x00);
    case SystemColor::green: return QColor(0x2E, 0x9A, 0x48);
    case SystemColor::mint: return QColor(0x10, 0x99, 0x8A);
    case SystemColor::teal: return QColor(0x15, 0x97, 0x9A);
    case SystemColor::cyan: return QColor(0x1E, 0x88, 0xC7);
    case SystemColor::blue: return QColor(0x2F, 0x6F, 0xDB);
    case SystemColor::indigo: return QColor(0x58, 0x56, 0xD6);
    case SystemColor::purple: return QColor(0x9A, 0x4F, 0xD0);
    case SystemColor::pink: return QColor(0xD6, 0x33, 0x6C);
    case SystemColor::brown: return QColor(0x8D, 0x6E, 0x4F);
    case SystemColor::gray: return QColor(0x80, 0x80, 0x85);
    }
    // Reached for a value no case matches. It gives the same grey as SystemColor::gray.
    return QColor(0x80, 0x80, 0x85);
}

}
