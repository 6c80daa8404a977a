/*
 * Paints a check box inset by a small margin so a focus ring fits around it. The size hints grow
 * by that margin on every side. Painting and hit testing both lay the box out through
 * initInnerOption, so what is drawn and what can be clicked match. The style's own focus frame is
 * suppressed, and FocusRing draws the ring instead.
 */
#include "CheckBox.h"

#include "FocusRing.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Room for the ring: its line and a point between it and the box.
constexpr int ringMargin = 3;
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QSize CheckBox::sizeHint() const
{
    // Three points on each side: a hint of 100×20 becomes 106×26.
    return QCheckBox::sizeHint() + QSize(2 * ringMargin, 2 * ringMargin);
}

QSize CheckBox::minimumSizeHint() const
{
    return QCheckBox::minimumSizeHint() + QSize(2 * ringMargin, 2 * ringMargin);
}

void CheckBox::initInnerOption(QStyleOptionButton* option) const
{
    initStyleOption(option);
    // The same inset on all four sides, so the style places the box and label where the paint and
    // the click test expect them.
    option->rect = rect().adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initInnerOption(&option);
    // Cleared so the style draws no focus frame of its own next to the ring.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_CheckBox, option);
    // Around the box and its label, not the width a layout may give the box.
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this);
    // Without a valid label rect the ring surrounds the box alone; the margin keeps it clear of
    // the box, and the intersection keeps it inside the widget.
    const QRect around = (label.isValid() ? box.united(label) : box)
                             .adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin)
                             .intersected(rect());
    FocusRing::paint(painter, this, around, palette().color(backgroundRole()));
}

bool CheckBox::hitButton(const QPoint& pos) const
{
    QStyleOptionButton option;
    initInnerOption(&option);
    // Only the style's click area within the inset layout counts, so a press in the ring's margin
    // does not toggle the box.
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(pos);
}
