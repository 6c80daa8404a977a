#pragma once

#include <QWidget>

class QPushButton;
class QScrollArea;

// The help window: a header with the version, the guide's sections in a
// scrolling middle part, and a footer with the online guide, the support mail
// and Close (Return and Escape close; the page keys scroll the
// sections). 560 x 620 where the screen has room, the sections scrolling in
// less; it keeps no state, so reopening it builds the texts again.
class GuideView final : public QWidget {
    Q_OBJECT
public:
    explicit GuideView(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* close_ = nullptr;
    QScrollArea* sections_ = nullptr;
};
