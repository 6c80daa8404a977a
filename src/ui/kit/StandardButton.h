#pragma once

#include <QPushButton>

// A push button in the style's own look that shows the keyboard's focus with
// the kit's ring. Styles (Fusion among them) draw the focus with the outline
// they give the window's default button too: beside or on Done or Cancel, the
// focus could not be told from the default. Flat, it has no bezel to show it
// at all (BorderlessButton).
class StandardButton : public QPushButton {
    Q_OBJECT
public:
    explicit StandardButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
