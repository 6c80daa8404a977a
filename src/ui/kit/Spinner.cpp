/*
 * Draws a ring of twelve spokes and moves the brightest one a step on each tick of a timer that
 * runs only between a show event and a hide event. Each tick advances step_ and repaints. The
 * paint sets each spoke's opacity from how far it trails step_.
 */
#include "Spinner.h"

#include "Alpha.h"

#include <QPainter>

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 1000 / 12 is 83 ms per step, so one full turn takes about a second.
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
    // The shorter side sizes the drawing, so a stretched widget still shows a round spinner in its
    // centre.
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor ink = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setWidthF(side / 11.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the brightest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        // Opacity falls linearly with age: age 0 is opaque and age 11 gets Alpha::spinnerTail.
        // With step_ 3, spoke 4 has age (3 - 4 + 12) % 12 = 11, the faintest.
        ink.setAlphaF(float(1.0 - (1.0 - Alpha::spinnerTail) * age / (spokes - 1)));
        pen.setColor(ink);
        painter.setPen(pen);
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
