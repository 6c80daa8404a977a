/*
 * Builds an exclusive row of checkable segments in a button group, where each segment's id is its
 * label's index. Each segment paints itself: it cuts the whole control's rounded outline down to
 * its own rectangle, so only the end segments show rounded corners. Each segment after the first
 * draws the dividing line at its left edge. The constructor gives every segment the width of the
 * widest label, so the control has a fixed size.
 */
#include "SegmentedControl.h"

#include "Alpha.h"
#include "FocusRing.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One segment of a SegmentedControl. The segments abut; each draws its part
// of the control's rounded frame and, after the first, the line before it.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // 28 pixels of padding across and 12 down, around one line of the label.
        return QSize(metrics.horizontalAdvance(text()) + 28, metrics.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double radius = 6;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole control's outline in this segment's coordinates.
        const QRectF control = QRectF(-x(), 0, parentWidget()->width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(control, radius, radius);
        QPainterPath own;
        own.addRect(QRectF(rect()));
        const QPainterPath shape = outline.intersected(own);

        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        QColor fill = palette().color(group, QPalette::Button);
        QColor ink = palette().color(group, QPalette::ButtonText);
        if (isChecked()) {
            fill = palette().color(QPalette::Active, QPalette::Highlight);
            ink = palette().color(QPalette::Active, QPalette::HighlightedText);
            if (!isEnabled()) {
                // A checked segment keeps the active highlight even when disabled, faded by alpha
                // rather than greyed.
                fill.setAlphaF(Alpha::disabledCheckedFill);
                ink.setAlphaF(Alpha::disabledCheckedText);
            }
        } else if (isDown()) {
            fill = fill.darker(115);
        }
        painter.fillPath(shape, fill);

        painter.setPen(QPen(Alpha::faded(palette().color(QPalette::WindowText), Alpha::controlFrame), 1));
        painter.setClipRect(rect());
        painter.drawPath(outline);
        // Dividers go only after the first segment, so the frame's left end has no double line.
        if (x() > 0)
            painter.drawLine(QPointF(0.5, 0.5), QPointF(0.5, height() - 0.5));
        painter.setClipping(false);

        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
        // Unchecked segments pass an invalid ink, so the ring keeps the style's colour. On the
        // highlight fill it takes the text colour instead.
        FocusRing::paint(painter, this, rect().adjusted(3, 3, -3, -3), fill, isChecked() ? ink : QColor());
    }
};

}

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent)
{
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels[i], this);
        group_->addButton(segment, int(i));
        layout->addWidget(segment);
    }
    // Equal segments, as wide as the widest label.
    int widest = 0;
    for (QAbstractButton* button : group_->buttons())
        widest = std::max(widest, button->sizeHint().width());
    for (QAbstractButton* button : group_->buttons())
        button->setFixedWidth(widest);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // setCurrent() only calls setChecked(), which does not click, so chosen reports only the
    // user's choices.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

int SegmentedControl::current() const
{
    // -1 while no segment is checked, as at construction.
    return group_->checkedId();
}

void SegmentedControl::setCurrent(int index)
{
    // An index with no segment is ignored.
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return group_->button(index);
}

int SegmentedControl::count() const
{
    return int(group_->buttons().size());
}
