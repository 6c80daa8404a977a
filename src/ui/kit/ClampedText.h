#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text wrapped to a width onto at most a given number of lines, the last
// line ending in an ellipsis when text remains: the update banner's notes
// and the details of the results rows. The text's own line breaks are kept.
struct ClampedText {
    QStringList lines;
    // Whether some of the text was left out.
    bool cut = false;
};

ClampedText clampText(const QString& text, const QFont& font, int width, int maxLines);
