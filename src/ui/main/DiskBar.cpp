/*
 * Draws the home volume's fill as a rounded bar, with the selected bytes marked green at the right
 * end of the used part. setSelected keeps two values: selected_ is the target, and shownSelected_
 * is the value drawn, which glide_ moves toward the target frame by frame. paintEvent gets its
 * sizes from the static geometry() and its colour from fillFor(). Both static functions are pure,
 * so the layout maths can be checked without a widget.
 */
#include "DiskBar.h"

#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/SystemColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {
// The height of the drawn capsule and of both size hints. A taller widget centres the capsule
// vertically.
constexpr int barHeight = 10;
constexpr int glideMs = 200;
}

DiskBar::DiskBar(QWidget* parent) : QWidget(parent)
{
    // The width follows the layout, and the height stays at the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(glideMs);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation frame writes the interpolated value into shownSelected_ and repaints.
    // selected_ already holds the final target.
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownSelected_ = value.toDouble();
        update();
    });
    setToolTip(toolTipFor(0));
    setAccessibleName(toolTipFor(0));
}

void DiskBar::setDisk(const DiskInfo& disk)
{
    // An equal disk skips the repaint. The glide is not restarted, because the green part is
    // measured against disk_ at paint time.
    if (disk_ == disk)
        return;
    disk_ = disk;
    update();
}

void DiskBar::setSelected(qint64 bytes)
{
    // Repeating the current target does not restart a glide that is running.
    if (bytes == selected_)
        return;
    selected_ = bytes;
    setToolTip(toolTipFor(bytes));
    setAccessibleName(toolTipFor(bytes));
    // The next glide starts from shownSelected_, so a change made mid-glide continues from where
    // the bar is drawn instead of jumping.
    glide_->stop();
    if (!isVisible()) {
        // Nothing to watch: the bar shows the new value when it appears.
        shownSelected_ = double(bytes);
        update();
        return;
    }
    glide_->setStartValue(shownSelected_);
    glide_->setEndValue(double(bytes));
    glide_->start();
}

// Both thresholds are strict: exactly 0.9 is orange and exactly 0.75 is the accent colour.
DiskBar::Fill DiskBar::fillFor(double usedFraction)
{
    if (usedFraction > 0.9)
        return Fill::red;
    if (usedFraction > 0.75)
        return Fill::orange;
    return Fill::accent;
}

DiskBar::Geometry DiskBar::geometry(const DiskInfo& disk, double selected, double width)
{
    const double used = double(disk.used());
    // A scale of at least 1 avoids dividing by zero. A total of 0 with 0 used gives zero widths.
    const double scale = std::max(1.0, double(disk.total));
    Geometry g;
    g.usedWidth = used * width / scale;
    g.usedFraction = used / scale;
    // Example: total 100, used 80, width 200 gives usedWidth 160. A selection of 30 gives green 60
    // at x 100. A selection of 120 would be 240, so it is clamped to 160 at x 0. A negative
    // selection gives 0.
    g.greenWidth = std::max(0.0, std::min(g.usedWidth, selected * width / scale));
    g.greenX = g.usedWidth - g.greenWidth;
    return g;
}

QString DiskBar::toolTipFor(qint64 selected)
{
    // Any value below 1, including negatives, gets the plain tooltip.
    if (selected < 1)
        return L10n::text(QStringLiteral("Spazio usato sul disco"), QStringLiteral("Space used on the disk"));
    return L10n::text(QStringLiteral("In verde lo spazio che libererai: "),
                      QStringLiteral("In green, the space you will free: "))
           + formatBytes(selected);
}

DiskBar::Geometry DiskBar::shownGeometry() const
{
    return geometry(disk_, shownSelected_, width());
}

QColor DiskBar::usedColor() const
{
    // The colour depends only on how full the disk is, never on the selection.
    switch (fillFor(shownGeometry().usedFraction)) {
    case Fill::red: return SystemColors::color(SystemColor::red);
    case Fill::orange: return SystemColors::color(SystemColor::orange);
    case Fill::accent: break;
    }
    return palette().color(QPalette::Highlight);
}

QSize DiskBar::sizeHint() const
{
    return QSize(200, barHeight);
}

QSize DiskBar::minimumSizeHint() const
{
    return QSize(40, barHeight);
}

void DiskBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, (height() - barHeight) / 2.0, width(), barHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
    // Clipping to the capsule gives the rectangular fills below rounded ends.
    painter.setClipPath(capsule);

    painter.fillPath(capsule, Alpha::faded(palette().color(QPalette::WindowText), Alpha::track));

    const Geometry g = shownGeometry();
    painter.fillRect(QRectF(bar.left(), bar.top(), g.usedWidth, bar.height()), usedColor());
    // The green part is painted over the used part, so the two end at the same right edge.
    if (g.greenWidth > 0)
        painter.fillRect(QRectF(bar.left() + g.greenX, bar.top(), g.greenWidth, bar.height()),
                         SystemColors::color(SystemColor::green));
}
