#pragma once

#include <QCheckBox>

// A check box that shows the keyboard's focus with the kit's ring around its
// box and label. The style draws that focus as a faint frame around the label
// alone; the ring needs a few points around the box, which the check box
// takes as its margin.
class CheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The check box as the style lays it out, within the margin.
    void initInnerOption(class QStyleOptionButton* option) const;
};
