#include "ClampedLabel.h"

#include "PlainText.h"

#include <QPainter>
#include <QTextLayout>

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
    const bool whole = shownLines(width()).join(' ') == QString(text_).simplified();
    PlainText::setToolTip(this, whole ? QString() : text_);
}

void ClampedLabel::setTone(TextStyles::Tone tone)
{
    tone_ = tone;
    update();
}

QStringList ClampedLabel::shownLines(int width) const
{
    QStringList lines;
    if (text_.isEmpty() || width <= 0)
        return lines;
    // Every line the whole text needs, as (paragraph, start) pairs: the
    // text's own line breaks are kept and each paragraph wraps on its own.
    const QStringList paragraphs = text_.split('\n');
    struct Line {
        qsizetype paragraph, start, length;
    };
    QList<Line> all;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            all.append({p, line.textStart(), line.textLength()});
        }
        layout.endLayout();
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), maxLines_); ++i)
        lines << paragraphs[all[i].paragraph].mid(all[i].start, all[i].length).trimmed();
    if (all.size() > maxLines_) {
        // The last line shown carries the rest of the text and shortens itself.
        const Line& last = all[maxLines_ - 1];
        QStringList rest{paragraphs[last.paragraph].mid(last.start)};
        rest << paragraphs.mid(last.paragraph + 1);
        lines.last() = QFontMetrics(font()).elidedText(rest.join(' ').simplified(), Qt::ElideRight, width);
    }
    return lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = std::min(480, metrics.horizontalAdvance(text_));
    return QSize(natural, heightForWidth(std::max(1, width() > 0 ? width() : natural)));
}

QSize ClampedLabel::minimumSizeHint() const
{
    return QSize(40, QFontMetrics(font()).lineSpacing());
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(TextStyles::color(palette(), tone_));
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}
