#pragma once

#include <QChar>
#include <QString>

// Spaces and tabs, the white space that search texts and tool output lines
// are trimmed of; line breaks are not blanks.
namespace Blanks {

bool isBlank(QChar c);
// The text without blanks at either end.
QString trimmed(const QString& text);

}
