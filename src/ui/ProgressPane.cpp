/*
 * A centred progress display: a spinning indicator when the fraction is unknown, or a horizontal
 * bar when it is known, above an elided message. The fraction decides which of the two is visible.
 * The message is also set as the accessible name of both, so whichever one shows carries it.
 * Stretches above and below keep the group vertically centred in whatever space the pane gets.
 */
#include "ProgressPane.h"

#include "ElidedLabel.h"
#include "TextStyles.h"

#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// With 12 spokes the timer fires every 1000/12 = 83 ms, so the bright spoke goes round about once
// a second.
constexpr int spokes = 12;

// The indeterminate circular progress indicator: twelve spokes whose
// brightness turns around the circle. It animates only while shown.
class Spinner final : public QWidget {
public:
    explicit Spinner(int diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    // Index of the brightest spoke, always between 0 and `spokes - 1`.
    int step_ = 0;
    // Runs only between `showEvent` and `hideEvent`, so a hidden spinner costs no repaints.
    QTimer timer_;
};

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    // A fixed size policy keeps the spinner at its `sizeHint` diameter whatever the layout offers.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(1000 / spokes);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

QSize Spinner::sizeHint() const
{
    return QSize(diameter_, diameter_);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sizes follow the smaller side. At diameter 32 the pen is about 2.9 wide, and each spoke runs
    // from 7.7 to 14.1 pixels from the centre.
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor ink = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setWidthF(side / 11.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the brightest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        // Age 0 is fully opaque and age 11 falls to 1 − 0.75 = 0.25. For example, with step_ = 3,
        // spoke 4 has age (3 − 4 + 12) % 12 = 11 and is the faintest.
        ink.setAlphaF(float(1.0 - 0.75 * age / (spokes - 1)));
        pen.setColor(ink);
        painter.setPen(pen);
        // `save` and `restore` let each rotation start again from the centred origin instead of
        // adding to the previous one.
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -side * 0.24), QPointF(0, -side * 0.44));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent* event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

}

// The default pane is indeterminate, with an empty message.
ProgressPane::ProgressPane(QWidget* parent) : ProgressPane(QString(), std::nullopt, parent) {}

ProgressPane::ProgressPane(const QString& message, std::optional<double> fraction, QWidget* parent) : QWidget(parent)
{
    spinner_ = new Spinner(32, this);
    spinner_->setAccessibleName(message);
    bar_ = new QProgressBar(this);
    // A range of 0 to 1000 steps in tenths of a percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(320);
    message_ = new ElidedLabel(this);
    message_->setElideMode(Qt::ElideMiddle);
    message_->setMaximumWidth(520);
    message_->setTone(TextStyles::Tone::secondary);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Run after every child exists, because both setters touch the spinner, the bar and the label.
    setMessage(message);
    setFraction(fraction);
}

QString ProgressPane::message() const
{
    return message_->text();
}

void ProgressPane::setMessage(const QString& message)
{
    message_->setText(message);
    spinner_->setAccessibleName(message);
    bar_->setAccessibleName(message);
}

void ProgressPane::setFraction(std::optional<double> fraction)
{
    fraction_ = fraction;
    // No value shows the spinner; any value, even 0, shows the bar.
    spinner_->setVisible(!fraction);
    bar_->setVisible(bool(fraction));
    if (fraction) {
        // NaN and infinities count as 0, and other values are clamped to [0, 1]: 0.4567 becomes
        // `lround(456.7)` = 457, and 1.2 becomes 1000.
        const double clamped = std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
        bar_->setValue(int(std::lround(clamped * 1000)));
    }
}

bool ProgressPane::showsSpinner() const
{
    // Uses `isHidden` rather than `isVisible`, so the answer follows `setFraction` even before the
    // pane itself is shown.
    return !spinner_->isHidden();
}

QString ProgressPane::shownMessage() const
{
    return message_->shownText();
}
