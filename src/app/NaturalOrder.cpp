#include "NaturalOrder.h"

#include "model/TextCompare.h"

namespace NaturalOrder {

QString key(const QString& name)
{
    // Case folded, then decomposed so that accents can be dropped: "É" sorts with "e".
    const QString decomposed = name.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result;
}

int compareKeys(const QString& a, const QString& b)
{
    return TextCompare::compareNumeric(a, b);
}

int compare(const QString& a, const QString& b)
{
    return compareKeys(key(a), key(b));
}

}
