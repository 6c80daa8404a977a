#pragma once

#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// Every window and sheet opens within the screen it opens on, whatever its
// size and scale: at the size it prefers where the screen has room for it,
// else as large as the room allows, and never below what its controls need
// to stay usable (a form that needs more room scrolls inside its window).
namespace ScreenFit {

struct Sizes {
    // The size the window opens at where the screen has room for it.
    QSize preferred;
    // The least the user may shrink it to, where the screen has room; none:
    // what its controls need.
    QSize minimum;
    // Where the preferred size fits, the window keeps it and cannot be
    // resized; where it does not, it opens as large as the room allows and
    // can grow up to its preferred size.
    bool fixed = false;
};

// The part of the screen the window's contents can take: the available
// geometry of the screen it is on (less panels and docks), less the frame the
// desktop draws around it. Before the desktop has told the frame's size, an
// allowance for a title bar and borders stands in for it.
QRect room(const QWidget* window);

// Sizes the window now, as above, and sets its limits.
void fit(QWidget* window, const Sizes& sizes);

// Fits the window each time it is shown: the first time at its preferred
// size, later at the size the user left it (kept within the room). The sizes
// are asked for then, when the window's contents are laid out; a dialog is
// fitted before it places itself over its parent.
void keep(QWidget* window, std::function<Sizes()> sizes);
void keep(QWidget* window, const Sizes& sizes);

}
