#pragma once

#include <Qt>

// Whether a view that keeps a current item of its own (a list's row, a map's
// tile) shows the kit's ring around it: from when the keyboard brings the
// focus or moves the current item, until a click. The focus coming back to
// the window (a menu, the preview or an alert closing) shows what showed
// before it left.
class FocusRingState {
public:
    void focusIn(Qt::FocusReason reason);
    void keyPressed() { shown_ = true; }
    void mousePressed() { shown_ = false; }
    bool shown() const { return shown_; }

private:
    bool shown_ = false;
};
