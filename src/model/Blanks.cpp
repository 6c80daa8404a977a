/*
 * Tests for tabs and Unicode space separators, and trims both ends by narrowing a string view so
 * that only the final text is copied.
 */
#include "Blanks.h"

#include <QStringView>

namespace Blanks {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString& text)
{
    QStringView view(text);
    while (!view.isEmpty() && isBlank(view.front()))
        view = view.sliced(1);
    while (!view.isEmpty() && isBlank(view.back()))
        view.chop(1);
    return view.toString();
}

}
