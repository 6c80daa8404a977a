#pragma once

#include <QToolButton>

// A tool button without a bezel until the pointer is over it (an icon-only
// button, a breadcrumb, a link) that shows the keyboard's focus with the
// kit's ring. The style draws the focus of such a button as a faint frame
// that cannot be told from the window behind it.
class ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
