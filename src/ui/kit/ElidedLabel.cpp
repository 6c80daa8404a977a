/*
 * Shows one line of text cut to the widget's contents width, and recomputes the shown text for
 * each paint and tooltip update. The size hint asks for the whole text, while the minimum hint
 * asks for at most a short "M…M" sample, so layouts can squeeze the label. Text, resize and font
 * changes refresh the tooltip, which carries the full text only when the shown text is shortened.
 */
#include "ElidedLabel.h"

#include "PlainText.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent)
{
    // Fixed vertically, so the label always stays one line high.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : ElidedLabel(parent)
{
    mode_ = mode;
    setText(text);
}

void ElidedLabel::setText(const QString& text)
{
    // Returns early on the same text, skipping the geometry, tooltip and repaint work.
    if (text_ == text)
        return;
    text_ = text;
    // The accessible name is the full text, never the shortened one.
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

QString ElidedLabel::shownText() const
{
    // Cut to the contents width, so contents margins narrow the text as well.
    return fontMetrics().elidedText(text_, mode_, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    // Rounded up: the metrics' whole-pixel advance can be a fraction short.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1;
    // Margins are added on both axes, so the hint covers the contents margins too.
    return QSize(width + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // Never wider than the text itself: a text narrower than the sample asks only for its own
    // width.
    return QSize(std::min(metrics.horizontalAdvance(text_), metrics.horizontalAdvance(QStringLiteral("M…M")))
                     + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    // The new size is already set when this runs, so the tooltip reflects the new width.
    updateToolTip();
    QWidget::resizeEvent(event);
}

// A shortened text can still be read whole in its tooltip.
void ElidedLabel::updateToolTip()
{
    // Names and paths come from the disk: shown literally, never as markup.
    const QString tip = shownText() == text_ ? QString() : PlainText::toolTip(text_);
    // Set only on a change, which avoids redundant tooltip updates during a resize.
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedLabel::changeEvent(QEvent* event)
{
    // A new font changes both the width hint and where the text is cut.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
    QWidget::changeEvent(event);
}
