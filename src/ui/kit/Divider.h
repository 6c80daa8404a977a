#pragma once

#include <QWidget>

// The one rule between the parts of a window (the main window's bars and
// panes, the disk map's header, the sheets' sections): one pixel high, in a
// faint shade of the text colour, so that it shows on light and dark
// palettes alike and follows a palette change.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
