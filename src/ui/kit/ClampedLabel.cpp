/*
 * Draws plain text wrapped and clamped to a line count. clampText serves the painting, the height
 * and the tooltip alike, so all three agree at a given width. Height-for-width lets a layout give
 * the label as many lines as the text needs at the width offered, up to the clamp. Text changes
 * and resizes both refresh the tooltip, which holds the full text only when something was cut.
 */
#include "ClampedLabel.h"

#include "ClampedText.h"
#include "PlainText.h"

#include <QPainter>

// At least one line, even when zero or a negative count is passed.
ClampedLabel::ClampedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
    updateToolTip();
}

// A shortened text can still be read whole in its tooltip.
void ClampedLabel::updateToolTip()
{
    // Clamped at the current width; when nothing is cut the tooltip is set empty.
    PlainText::setToolTip(this, clampText(text_, font(), width(), maxLines_).cut ? text_ : QString());
}

QStringList ClampedLabel::shownLines(int width) const
{
    return clampText(text_, font(), width, maxLines_).lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    // An empty text still reserves one line so the label does not collapse; three lines at a line
    // spacing of 17 give 51.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The natural width is the one-line width capped at 480, so a long text wraps instead of
    // asking for a very wide window.
    const int natural = std::min(480, metrics.horizontalAdvance(text_));
    // Before the widget has a width of its own, the height is measured at the natural width.
    return QSize(natural, heightForWidth(std::max(1, width() > 0 ? width() : natural)));
}

QSize ClampedLabel::minimumSizeHint() const
{
    // It may shrink to 40 wide and one line high; the text then wraps further or is cut with an
    // ellipsis.
    return QSize(40, QFontMetrics(font()).lineSpacing());
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // The first baseline sits at the ascent, and each later line is one line spacing lower.
    int y = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes what is cut, so the tooltip is recomputed after the base handler.
    updateToolTip();
}
