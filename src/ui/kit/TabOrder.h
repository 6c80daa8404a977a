#pragma once

class QWidget;

// Tab moves through a window in the order the user sees its controls.
namespace TabOrder {

// Orders the Tab stops inside `root` as its layouts place them, top to bottom
// and, within a row, left to right; controls outside any layout (a scroll
// area's contents) follow their parent's place. Qt's own order is the order in
// which the controls joined the window, so rows made or rebuilt later (a
// list's rows replaced after a change) would come last; call it again after
// such a change. Hidden controls keep their place for when they show.
void followLayout(QWidget* root);

}
