#include "ClampedText.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

ClampedText clampText(const QString& text, const QFont& font, int width, int maxLines)
{
    ClampedText clamped;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return clamped;
    const QFontMetrics metrics(font);
    // Most texts fit on their line: measured once, never laid out.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) {
        clamped.lines.append(text);
        return clamped;
    }
    // Words wrap; a word wider than the line (a path, a long name) breaks
    // where it must rather than run past the edge.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && clamped.lines.size() < maxLines; ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qsizetype end = line.textStart() + line.textLength();
            const bool more = end < paragraph.size() || p + 1 < paragraphs.size();
            if (clamped.lines.size() + 1 == maxLines && more) {
                // The last line shown carries the rest of the text and
                // shortens itself.
                QStringList restLines{paragraph.mid(line.textStart())};
                restLines << paragraphs.mid(p + 1);
                const QString rest = restLines.join(QLatin1Char(' ')).simplified();
                clamped.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                clamped.cut = clamped.lines.last() != rest;
                break;
            }
            clamped.lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return clamped;
}
