#pragma once

#include <QTimer>
#include <QWidget>

// The indeterminate circular progress indicator: twelve spokes whose
// brightness turns around the circle. It animates only while shown, so a
// hidden one costs nothing.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int step_ = 0;
    QTimer timer_;
};
