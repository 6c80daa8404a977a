#pragma once

#include <QWidget>

// A one-pixel horizontal rule in a faint shade of the text colour, visible on
// light and dark palettes alike: between the main window's bars and panes.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
